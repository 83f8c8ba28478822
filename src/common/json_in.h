// JsonIn: a read-only view of one parsed JSON value. JsonDoc owns a parsed
// document; views into it stay valid while the document lives. Our own small
// reader: it bounds nesting, keeps each value's source text (raw values are
// kept as they came, decimals are read from their digits) and keeps the JSON
// library out of every decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::common {

// Containers nested deeper than this are refused while parsing, so no reader
// recurses without bound on a hostile body.
inline constexpr int kMaxJsonDepth = 512;

struct JsonNode;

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
  // The text a number was written with (for exact decimals); "" for others.
  std::string_view NumberText() const;

  // Arrays.
  size_t size() const;
  JsonIn at(size_t i) const;
  // Objects: members in document order. Returning false stops the walk.
  void ForEachMember(const std::function<bool(std::string_view key, JsonIn value)>& fn) const;
  // The member named key, exactly; a null view (valid()==false) when missing.
  JsonIn Find(std::string_view key) const;

  bool valid() const { return v_ != nullptr; }
  // The value's text exactly as the document has it ("null" for a null view).
  std::string_view Text() const;
  // Compact JSON text of this value (the text without whitespace between tokens).
  std::string Dump() const;

 private:
  const void* v_ = nullptr;
};

// Thread safety: a parsed document is immutable; views may be read from any
// thread while the document lives.
class JsonDoc {
 public:
  // Strict JSON (RFC 8259): one value, UTF-8, containers nested at most
  // kMaxJsonDepth deep. The text is copied; views point into the copy.
  static Result<JsonDoc> Parse(std::string_view text);
  JsonIn root() const { return JsonIn(root_); }

 private:
  std::shared_ptr<const void> doc_;
  const JsonNode* root_ = nullptr;
};

}  // namespace nurv::common
