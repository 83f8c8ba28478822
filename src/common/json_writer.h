// JsonWriter: the one JSON writer of the system.
//
// Ids of some records are hashes of JSON text, so the output must be stable to
// the byte: keys come in the order they are written, strings are escaped like
// Go's encoding/json (<, >, & and U+2028/U+2029 as \u escapes, invalid UTF-8
// replaced by U+FFFD), and floats take the shortest form that reads back
// exactly, without a trailing ".0" (100, 12.5, 1e+21, 1e-7).
//
// Commas are placed by the writer; callers only open, write and close.
// Not thread-safe: one writer per output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::common {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Writes a member key; the next value call writes its value.
  void Key(std::string_view key);

  void String(std::string_view s);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Double(double v);
  void Bool(bool v);
  void Null();
  // A value that is already JSON text (valid JSON: the caller's promise),
  // written compact and with the writer's escapes inside its strings (<, >,
  // &, U+2028, U+2029), so raw values kept as they came hash and compare like
  // everything else the writer writes.
  void Raw(std::string_view json);

  std::string& out() { return out_; }

 private:
  void BeforeValue();

  std::string& out_;
  // One entry per open container: true once it holds an element.
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// Appends s as a JSON string literal (quotes included), escaped as above.
void AppendJsonString(std::string& out, std::string_view s);
// Appends the JSON number form of v; NaN and infinities are written as null.
void AppendJsonDouble(std::string& out, double v);
// s as a JSON string literal.
std::string JsonQuote(std::string_view s);
// Shortest text that reads back as v, in Go's 'f'/'e' choice (the form above).
std::string FormatDouble(double v);

}  // namespace nurv::common
