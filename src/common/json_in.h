// JsonIn: a read-only view of one parsed JSON value, for decoders that must
// not pull the JSON library into their headers. JsonDoc owns a parsed
// document; views into it stay valid while the document lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::common {

class JsonIn {
 public:
  enum class Type { Null, Bool, Int, Uint, Double, String, Array, Object };

  JsonIn() = default;
  explicit JsonIn(const void* value) : v_(value) {}

  Type type() const;
  // "null", "bool", "number", "string", "array" or "object".
  std::string_view TypeName() const;
  bool IsNull() const { return type() == Type::Null; }
  bool IsNumber() const;
  bool IsString() const { return type() == Type::String; }
  bool IsArray() const { return type() == Type::Array; }
  bool IsObject() const { return type() == Type::Object; }

  // Accessors for the matching type; calling them on another type is a bug.
  bool GetBool() const;
  int64_t GetInt() const;
  uint64_t GetUint() const;
  double GetDouble() const;  // any number
  const std::string& GetString() const;

  // Arrays.
  size_t size() const;
  JsonIn at(size_t i) const;
  // Objects: members in document order. Returning false stops the walk.
  void ForEachMember(const std::function<bool(std::string_view key, JsonIn value)>& fn) const;
  // The member named key, exactly; a null view (valid()==false) when missing.
  JsonIn Find(std::string_view key) const;

  bool valid() const { return v_ != nullptr; }
  // Compact JSON text of this value.
  std::string Dump() const;
  // The underlying library value (nlohmann::ordered_json), for code that
  // already includes the library.
  const void* raw() const { return v_; }

 private:
  const void* v_ = nullptr;
};

class JsonDoc {
 public:
  static Result<JsonDoc> Parse(std::string_view text);
  JsonIn root() const { return JsonIn(doc_.get()); }

 private:
  std::shared_ptr<const void> doc_;
};

}  // namespace nurv::common
