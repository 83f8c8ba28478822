#include "common/json_in.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv::common {

// One parsed value. Every node keeps the span of the document text it was
// read from: raw values keep it as it stood, numbers are read from it.
struct JsonNode {
  JsonIn::Type type = JsonIn::Type::Null;
  std::string_view text;  // the span in the document's text
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  std::string str;                                     // strings: the decoded value
  std::vector<JsonNode> items;                         // arrays
  std::vector<std::pair<std::string, JsonNode>> members;  // objects, in document order
};

namespace {

const JsonNode& N(const void* v) { return *static_cast<const JsonNode*>(v); }

struct Doc {
  std::string text;
  JsonNode root;
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Status Run(JsonNode& root) {
    // A UTF-8 byte order mark at the start is skipped.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    SkipSpace();
    if (auto st = Value(root, 0); !st) return st;
    SkipSpace();
    if (pos_ != s_.size()) return Bad("unexpected text after the value");
    return Ok();
  }

 private:
  Status Bad(std::string_view what) const {
    return Fail(Error::Outcome("invalid JSON: " + std::string(what) + " at byte " + std::to_string(pos_)));
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Status Value(JsonNode& n, int depth) {
    if (pos_ >= s_.size()) return Bad("unexpected end of input");
    size_t start = pos_;
    Status st = Ok();
    switch (s_[pos_]) {
      case '{':
      case '[':
        if (depth >= kMaxJsonDepth) {
          return Bad("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        st = s_[pos_] == '{' ? Object(n, depth + 1) : Array(n, depth + 1);
        break;
      case '"':
        n.type = JsonIn::Type::String;
        st = String(n.str);
        break;
      case 't':
      case 'f':
        n.type = JsonIn::Type::Bool;
        n.b = s_[pos_] == 't';
        if (!Literal(n.b ? "true" : "false")) return Bad("invalid literal");
        break;
      case 'n':
        n.type = JsonIn::Type::Null;
        if (!Literal("null")) return Bad("invalid literal");
        break;
      default:
        st = Number(n);
    }
    if (!st) return st;
    n.text = s_.substr(start, pos_ - start);
    return Ok();
  }

  Status Object(JsonNode& n, int depth) {
    n.type = JsonIn::Type::Object;
    std::unordered_map<std::string, size_t> index;  // built once an object grows large
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return Ok();
    }
    while (true) {
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Bad("expected a member name");
      std::string key;
      if (auto st = String(key); !st) return st;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Bad("expected ':'");
      ++pos_;
      SkipSpace();
      // A name given twice keeps its first place and its last value.
      JsonNode* slot = nullptr;
      if (n.members.size() < 16) {
        for (auto& m : n.members) {
          if (m.first == key) slot = &m.second;
        }
      } else {
        if (index.empty()) {
          for (size_t k = 0; k < n.members.size(); ++k) index.emplace(n.members[k].first, k);
        }
        if (auto it = index.find(key); it != index.end()) slot = &n.members[it->second].second;
      }
      if (slot != nullptr) {
        *slot = JsonNode{};
      } else {
        if (!index.empty()) index.emplace(key, n.members.size());
        n.members.emplace_back(std::move(key), JsonNode{});
        slot = &n.members.back().second;
      }
      if (auto st = Value(*slot, depth); !st) return st;
      SkipSpace();
      if (pos_ >= s_.size()) return Bad("unexpected end of input");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return Ok();
      }
      return Bad("expected ',' or '}'");
    }
  }

  Status Array(JsonNode& n, int depth) {
    n.type = JsonIn::Type::Array;
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return Ok();
    }
    while (true) {
      SkipSpace();
      n.items.emplace_back();
      if (auto st = Value(n.items.back(), depth); !st) return st;
      SkipSpace();
      if (pos_ >= s_.size()) return Bad("unexpected end of input");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return Ok();
      }
      return Bad("expected ',' or ']'");
    }
  }

  static void PutUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool Hex4(uint32_t& out) {
    if (pos_ + 4 > s_.size()) return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[pos_ + k];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    pos_ += 4;
    out = v;
    return true;
  }

  // The length of the valid UTF-8 sequence at pos_, 0 when invalid.
  size_t Utf8Len() const {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s_[pos_ + k]); };
    unsigned char c = b(0);
    size_t n = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (n == 0 || pos_ + n > s_.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return 0;
    }
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;
    return n;
  }

  Status String(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= s_.size()) return Bad("unterminated string");
      auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return Ok();
      }
      if (c < 0x20) return Bad("control character in string");
      if (c == '\\') {
        if (++pos_ >= s_.size()) return Bad("unterminated string");
        char e = s_[pos_++];
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            uint32_t cp = 0;
            if (!Hex4(cp)) return Bad("invalid \\u escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              uint32_t lo = 0;
              if (s_.substr(pos_, 2) != "\\u") return Bad("unpaired surrogate");
              pos_ += 2;
              if (!Hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return Bad("unpaired surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              return Bad("unpaired surrogate");
            }
            PutUtf8(out, cp);
            break;
          }
          default: return Bad("invalid escape");
        }
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      size_t n = Utf8Len();
      if (n == 0) return Bad("invalid UTF-8 in string");
      out.append(s_.data() + pos_, n);
      pos_ += n;
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  Status Number(JsonNode& n) {
    size_t start = pos_;
    bool negative = pos_ < s_.size() && s_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return Bad("invalid value");
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    bool integral = true;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return Bad("invalid number");
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return Bad("invalid number");
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + pos_;
    n.type = JsonIn::Type::Double;
    if (integral) {
      if (negative) {
        if (auto r = std::from_chars(b, e, n.i); r.ec == std::errc() && r.ptr == e) n.type = JsonIn::Type::Int;
      } else if (auto r = std::from_chars(b, e, n.u); r.ec == std::errc() && r.ptr == e) {
        n.type = JsonIn::Type::Uint;
        if (n.u <= static_cast<uint64_t>(INT64_MAX)) {
          n.type = JsonIn::Type::Int;
          n.i = static_cast<int64_t>(n.u);
        }
      }
    }
    return Ok();
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

JsonIn::Type JsonIn::type() const {
  if (v_ == nullptr) return Type::Null;
  return N(v_).type;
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

bool JsonIn::GetBool() const { return N(v_).b; }
int64_t JsonIn::GetInt() const {
  const auto& n = N(v_);
  if (n.type == Type::Double) return static_cast<int64_t>(GetDouble());
  if (n.type == Type::Uint) return static_cast<int64_t>(n.u);
  return n.i;
}
uint64_t JsonIn::GetUint() const {
  const auto& n = N(v_);
  if (n.type == Type::Double) return static_cast<uint64_t>(GetDouble());
  if (n.type == Type::Int) return static_cast<uint64_t>(n.i);
  return n.u;
}
double JsonIn::GetDouble() const {
  const auto& n = N(v_);
  if (n.type == Type::Int) return static_cast<double>(n.i);
  if (n.type == Type::Uint) return static_cast<double>(n.u);
  double d = 0;
  auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity, or zero for tiny magnitudes.
    bool negative = !n.text.empty() && n.text[0] == '-';
    bool tiny = n.text.find("e-") != std::string_view::npos || n.text.find("E-") != std::string_view::npos;
    d = tiny ? 0.0 : HUGE_VAL;
    if (negative) d = -d;
  }
  return d;
}
const std::string& JsonIn::GetString() const { return N(v_).str; }
std::string_view JsonIn::NumberText() const { return IsNumber() ? N(v_).text : std::string_view(); }

size_t JsonIn::size() const {
  if (v_ == nullptr) return 0;
  const auto& n = N(v_);
  return n.type == Type::Array ? n.items.size() : n.type == Type::Object ? n.members.size() : 0;
}
JsonIn JsonIn::at(size_t i) const { return JsonIn(&N(v_).items[i]); }

void JsonIn::ForEachMember(const std::function<bool(std::string_view, JsonIn)>& fn) const {
  if (!IsObject()) return;
  const auto& members = N(v_).members;
  for (const auto& [key, value] : members) {
    if (!fn(key, JsonIn(&value))) return;
  }
}

JsonIn JsonIn::Find(std::string_view key) const {
  if (!IsObject()) return JsonIn();
  const auto& members = N(v_).members;
  for (const auto& [name, value] : members) {
    if (name == key) return JsonIn(&value);
  }
  return JsonIn();
}

std::string_view JsonIn::Text() const { return v_ == nullptr ? std::string_view("null") : N(v_).text; }

std::string JsonIn::Dump() const {
  std::string_view t = Text();
  std::string out;
  out.reserve(t.size());
  bool in_string = false;
  for (size_t k = 0; k < t.size(); ++k) {
    char c = t[k];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && k + 1 < t.size()) {
        out.push_back(t[++k]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

Result<JsonDoc> JsonDoc::Parse(std::string_view text) {
  auto doc = std::make_shared<Doc>();
  doc->text.assign(text);
  Parser p(doc->text);
  if (auto st = p.Run(doc->root); !st) return Fail(st.error());
  JsonDoc d;
  d.root_ = &doc->root;
  d.doc_ = std::move(doc);
  return d;
}

}  // namespace nurv::common
