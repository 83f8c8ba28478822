#include "platform/boot/yaml_util.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "common/round.h"

namespace nurv::platform {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return common::EqualFold(a, b); }

YAML::Node Child(const YAML::Node& map, std::string_view key) {
  if (!map.IsDefined() || !map.IsMap()) return YAML::Node(YAML::NodeType::Undefined);
  YAML::Node found(YAML::NodeType::Undefined);
  bool have = false;
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it->first.IsScalar()) continue;
    const std::string& k = it->first.Scalar();
    if (k == key) return it->second;
    if (!have && EqualsIgnoreCase(k, key)) {
      found.reset(it->second);
      have = true;
    }
  }
  return found;
}

YAML::Node At(const YAML::Node& root, std::string_view dotted) {
  YAML::Node cur = root;
  while (!dotted.empty()) {
    size_t dot = dotted.find('.');
    std::string_view step = dotted.substr(0, dot);
    cur.reset(Child(cur, step));
    if (!cur.IsDefined()) return cur;
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
  }
  return cur;
}

static bool Missing(const YAML::Node& n) { return !n.IsDefined() || n.IsNull(); }

Result<std::string> ReadString(const YAML::Node& n, std::string_view what, std::string fallback) {
  if (Missing(n)) return fallback;
  if (!n.IsScalar()) return Fail(Error::Plain(fmt::format("boot document: {} must be a text", what)));
  return n.Scalar();
}

Result<bool> ReadBool(const YAML::Node& n, std::string_view what, bool fallback) {
  if (Missing(n)) return fallback;
  if (n.IsScalar()) {
    const std::string& s = n.Scalar();
    if (EqualsIgnoreCase(s, "true") || s == "1") return true;
    if (EqualsIgnoreCase(s, "false") || s == "0") return false;
  }
  return Fail(Error::Plain(fmt::format("boot document: {} must be true or false", what)));
}

Result<int64_t> ReadInt(const YAML::Node& n, std::string_view what, int64_t fallback) {
  if (Missing(n)) return fallback;
  if (n.IsScalar()) {
    const std::string& s = n.Scalar();
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && p == s.data() + s.size()) return v;
  }
  return Fail(Error::Plain(fmt::format("boot document: {} must be an integer", what)));
}

Result<std::vector<std::string>> ReadStrings(const YAML::Node& n, std::string_view what) {
  std::vector<std::string> out;
  if (Missing(n)) return out;
  if (n.IsScalar()) {
    out.push_back(n.Scalar());
    return out;
  }
  if (!n.IsSequence()) return Fail(Error::Plain(fmt::format("boot document: {} must be a list of texts", what)));
  for (const auto& item : n) {
    if (!item.IsScalar()) return Fail(Error::Plain(fmt::format("boot document: {} must be a list of texts", what)));
    out.push_back(item.Scalar());
  }
  return out;
}

namespace {

Status YamlValue(const YAML::Node& n, const common::TypeCodec& c, common::JsonWriter& w, const std::string& where);

// The members of a record present in n, as JSON members keyed by their JSON keys.
Status YamlRecord(const YAML::Node& n, const common::RecordDesc& d, common::JsonWriter& w, const std::string& where) {
  if (!n.IsMap()) return Fail(Error::Plain(fmt::format("boot document: {} must be a map", where)));
  w.BeginObject();
  for (const auto& f : d.fields) {
    if (f.Has(common::kNoJson)) continue;
    YAML::Node v = At(n, f.json_key);
    if (Missing(v)) continue;
    w.Key(f.json_key);
    if (auto st = YamlValue(v, *f.codec, w, where + "." + f.json_key); !st) return st;
  }
  w.EndObject();
  return Ok();
}

Status YamlValue(const YAML::Node& n, const common::TypeCodec& c, common::JsonWriter& w, const std::string& where) {
  if (c.record != nullptr) return YamlRecord(n, c.record(), w, where);
  if (c.name == "array") {
    const common::TypeCodec& e = c.element();
    w.BeginArray();
    if (n.IsSequence()) {
      for (size_t i = 0; i < n.size(); ++i) {
        if (auto st = YamlValue(n[i], e, w, where + "[" + std::to_string(i) + "]"); !st) return st;
      }
    } else if (auto st = YamlValue(n, e, w, where); !st) {
      return st;
    }
    w.EndArray();
    return Ok();
  }
  if (c.name == "object" && c.element != nullptr) {
    if (!n.IsMap()) return Fail(Error::Plain(fmt::format("boot document: {} must be a map", where)));
    w.BeginObject();
    for (const auto& kv : n) {
      const std::string key = kv.first.Scalar();
      w.Key(key);
      if (auto st = YamlValue(kv.second, c.element(), w, where + "." + key); !st) return st;
    }
    w.EndObject();
    return Ok();
  }
  if (c.element != nullptr) return YamlValue(n, c.element(), w, where);  // an optional
  if (c.name == "bool") {
    auto b = ReadBool(n, where);
    if (!b) return Fail(b.error());
    w.Bool(*b);
    return Ok();
  }
  if (c.name == "integer") {
    auto i = ReadInt(n, where);
    if (!i) return Fail(i.error());
    w.Int(*i);
    return Ok();
  }
  if (!n.IsScalar()) return Fail(Error::Plain(fmt::format("boot document: {} must be a text", where)));
  if (c.name == "number") {
    double v = 0;
    const std::string& t = n.Scalar();
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) {
      return Fail(Error::Plain(fmt::format("boot document: {} must be a number", where)));
    }
    w.Double(v);
    return Ok();
  }
  // Texts, and values read from text (decimals, times).
  w.String(n.Scalar());
  return Ok();
}

}  // namespace

Status DecodeYaml(const YAML::Node& n, const common::RecordDesc& d, void* record, std::string_view where) {
  if (Missing(n)) return Ok();
  std::string json;
  common::JsonWriter w(json);
  if (auto st = YamlRecord(n, d, w, std::string(where)); !st) return st;
  auto doc = common::JsonDoc::Parse(json);
  if (!doc) return Fail(doc.error());
  if (auto st = common::ReadRecord(doc->root(), d, record); !st) {
    return Fail(Error::Plain(fmt::format("boot document: {}: {}", where, st.error().Text())));
  }
  return Ok();
}

bool LenientBool(const YAML::Node& n) {
  if (!n.IsDefined() || !n.IsScalar()) return false;
  const std::string& s = n.Scalar();
  return EqualsIgnoreCase(s, "true") || EqualsIgnoreCase(s, "t") || s == "1";
}

int64_t LenientInt(const YAML::Node& n) {
  if (!n.IsDefined() || !n.IsScalar()) return 0;
  const std::string& s = n.Scalar();
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && p == s.data() + s.size()) return v;
  double d = LenientDouble(n);
  return static_cast<int64_t>(d);
}

double LenientDouble(const YAML::Node& n) {
  if (!n.IsDefined() || !n.IsScalar()) return 0;
  const std::string& s = n.Scalar();
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size()) return 0;
  return d;
}

std::string LenientString(const YAML::Node& n) {
  if (!n.IsDefined() || !n.IsScalar()) return {};
  return n.Scalar();
}

static std::string ItemDomain(const YAML::Node& item) {
  if (!item.IsMap()) return {};
  return LenientString(Child(item, "domain"));
}

bool DomainApplies(const YAML::Node& item, std::string_view deployment_domain) {
  std::string d = ItemDomain(item);
  return d.empty() || d == "*" || d == deployment_domain;
}

YAML::Node FilterItems(const YAML::Node& list, std::string_view deployment_domain) {
  YAML::Node out(YAML::NodeType::Sequence);
  if (!list.IsDefined() || !list.IsSequence()) return out;
  std::vector<YAML::Node> kept;
  std::vector<std::string> names;
  for (const auto& item : list) {
    if (!DomainApplies(item, deployment_domain)) continue;
    if (item.IsMap()) {
      YAML::Node enabled = Child(item, "enabled");
      if (enabled.IsDefined() && enabled.IsScalar() && !LenientBool(enabled)) continue;
    }
    std::string name = item.IsMap() ? LenientString(Child(item, "name")) : std::string();
    if (!name.empty()) {
      auto it = std::find(names.begin(), names.end(), name);
      if (it != names.end()) {
        std::string d = ItemDomain(item);
        if (!d.empty() && d != "*") kept[it - names.begin()].reset(item);
        continue;
      }
    }
    kept.push_back(item);
    names.push_back(name);
  }
  for (auto& k : kept) out.push_back(k);
  return out;
}

}  // namespace nurv::platform
