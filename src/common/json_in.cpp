#include "common/json_in.h"

#include <nlohmann/json.hpp>

namespace nurv::common {

namespace {
using Json = nlohmann::ordered_json;
const Json& J(const void* v) { return *static_cast<const Json*>(v); }
}  // namespace

JsonIn::Type JsonIn::type() const {
  if (v_ == nullptr) return Type::Null;
  switch (J(v_).type()) {
    case Json::value_t::boolean: return Type::Bool;
    case Json::value_t::number_integer: return Type::Int;
    case Json::value_t::number_unsigned: return Type::Uint;
    case Json::value_t::number_float: return Type::Double;
    case Json::value_t::string: return Type::String;
    case Json::value_t::array: return Type::Array;
    case Json::value_t::object: return Type::Object;
    default: return Type::Null;
  }
}

std::string_view JsonIn::TypeName() const {
  switch (type()) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int:
    case Type::Uint:
    case Type::Double: return "number";
    case Type::String: return "string";
    case Type::Array: return "array";
    case Type::Object: return "object";
  }
  return "null";
}

bool JsonIn::IsNumber() const {
  auto t = type();
  return t == Type::Int || t == Type::Uint || t == Type::Double;
}

bool JsonIn::GetBool() const { return J(v_).get<bool>(); }
int64_t JsonIn::GetInt() const { return J(v_).get<int64_t>(); }
uint64_t JsonIn::GetUint() const { return J(v_).get<uint64_t>(); }
double JsonIn::GetDouble() const { return J(v_).get<double>(); }
const std::string& JsonIn::GetString() const { return J(v_).get_ref<const std::string&>(); }

size_t JsonIn::size() const { return v_ == nullptr ? 0 : J(v_).size(); }
JsonIn JsonIn::at(size_t i) const { return JsonIn(&J(v_)[i]); }

void JsonIn::ForEachMember(const std::function<bool(std::string_view, JsonIn)>& fn) const {
  if (!IsObject()) return;
  for (auto it = J(v_).begin(); it != J(v_).end(); ++it) {
    if (!fn(it.key(), JsonIn(&it.value()))) return;
  }
}

JsonIn JsonIn::Find(std::string_view key) const {
  if (!IsObject()) return JsonIn();
  auto it = J(v_).find(key);
  if (it == J(v_).end()) return JsonIn();
  return JsonIn(&*it);
}

std::string JsonIn::Dump() const {
  if (v_ == nullptr) return "null";
  return J(v_).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<JsonDoc> JsonDoc::Parse(std::string_view text) {
  std::shared_ptr<Json> doc;
  try {
    doc = std::make_shared<Json>(Json::parse(text));
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("invalid JSON: ") + e.what()));
  }
  JsonDoc d;
  d.doc_ = std::static_pointer_cast<const void>(std::shared_ptr<const Json>(std::move(doc)));
  return d;
}

}  // namespace nurv::common
