#include "base/model/dimension.h"

#include <algorithm>
#include <map>

#include "common/i18n.h"
#include "common/round.h"
#include "error/nerr.h"

namespace nurv::base {

void Dimension::Describe(common::RecordBuilder<Dimension>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Values, "values");
}

bool Dimension::HasValue(std::string_view value) const {
  return std::find(Values.begin(), Values.end(), value) != Values.end();
}

void Field::Describe(common::RecordBuilder<Field>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, Unit, "unit");
}

void Field::Translate(std::string_view lang) {
  Name = common::Translate(Name, lang);
  Unit = common::Translate(Unit, lang);
}

void Attribute::Describe(common::RecordBuilder<Attribute>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Value, "value");
}

namespace {

using Type = common::JsonIn::Type;

std::string LeafText(common::JsonIn v) {
  switch (v.type()) {
    case Type::Null: return "<nil>";
    case Type::Bool: return v.GetBool() ? "true" : "false";
    case Type::String: return v.GetString();
    // Numbers are doubles here, as they are in any decoded document.
    case Type::Int:
    case Type::Uint:
    case Type::Double: return common::FormatFloatG(v.GetDouble());
    case Type::Array:
    case Type::Object: break;
  }
  return "";
}

void Walk(common::JsonIn v, const std::string& key, const std::string& sep, std::map<std::string, std::string>& out) {
  auto join = [&](std::string_view part) {
    return key.empty() ? std::string(part) : key + sep + std::string(part);
  };
  switch (v.type()) {
    case Type::Object:
      v.ForEachMember([&](std::string_view name, common::JsonIn member) {
        Walk(member, join(name), sep, out);
        return true;
      });
      return;
    case Type::Array:
      for (size_t i = 0; i < v.size(); ++i) Walk(v.at(i), join(std::to_string(i)), sep, out);
      return;
    default:
      out[key] = LeafText(v);
  }
}

std::vector<Attribute> Sorted(const std::map<std::string, std::string>& m) {
  std::vector<Attribute> out;
  out.reserve(m.size());
  for (const auto& [k, v] : m) out.push_back(Attribute{k, v});
  return out;
}

Error NotAnObject(common::JsonIn v) {
  return nerr::IoError(Error::Plain("cannot flatten a JSON " + std::string(v.TypeName()) + " into attributes"));
}

}  // namespace

Result<std::vector<Attribute>> flattenToAttributes::ToAttributes(common::JsonIn value) const {
  if (!value.valid() || value.IsNull()) return std::vector<Attribute>{};
  if (!value.IsObject() && !value.IsArray()) return Fail(NotAnObject(value));
  std::map<std::string, std::string> out;
  Walk(value, "", Seperator, out);
  return Sorted(out);
}

Result<std::vector<Attribute>> flattenToAttributes::ToAttributesOfJson(std::string_view json) const {
  auto doc = common::JsonDoc::Parse(json);
  if (!doc) return Fail(nerr::IoError(doc.error()));
  common::JsonIn root = doc->root();
  if (root.IsNull()) return std::vector<Attribute>{};
  if (!root.IsObject()) return Fail(NotAnObject(root));
  std::map<std::string, std::string> out;
  Walk(root, "", Seperator, out);
  return Sorted(out);
}

const flattenToAttributes& Flatter() {
  static const flattenToAttributes kFlatter(".");
  return kFlatter;
}

}  // namespace nurv::base
