#include "provider/common/permissions.h"

#include <nlohmann/json.hpp>

#include "base/contract/provider_results.h"
#include "base/model/account.h"

namespace nurv::provider::common {

namespace {

// Parses one bracket expression starting after '['; sets end to the index
// after ']' and matched to whether c is in it. False when malformed.
bool Bracket(std::string_view p, size_t start, char c, size_t& end, bool& matched) {
  size_t i = start;
  bool negate = i < p.size() && (p[i] == '^' || p[i] == '!');
  if (negate) ++i;
  bool any = false;
  bool first = true;
  while (i < p.size() && (p[i] != ']' || first)) {
    first = false;
    char lo = p[i];
    if (lo == '\\') {
      if (++i >= p.size()) return false;
      lo = p[i];
    }
    ++i;
    char hi = lo;
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      hi = p[i + 1];
      if (hi == '\\') {
        if (i + 2 >= p.size()) return false;
        hi = p[i + 2];
        ++i;
      }
      i += 2;
      if (hi < lo) return false;
    }
    if (c >= lo && c <= hi) any = true;
  }
  if (i >= p.size()) return false;
  end = i + 1;
  matched = (any != negate) && c != '/';
  return true;
}

// 1 match, 0 no match, -1 malformed.
int Match(std::string_view p, std::string_view t) {
  size_t pi = 0, ti = 0;
  while (pi < p.size()) {
    char pc = p[pi];
    if (pc == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      for (size_t k = ti;; ++k) {
        int r = Match(p.substr(pi), t.substr(k));
        if (r != 0) return r;
        if (k >= t.size() || t[k] == '/') return 0;
      }
    }
    if (pc == '[') {
      size_t end = 0;
      bool matched = false;
      if (ti >= t.size()) {
        // Still check the pattern's form.
        return Bracket(p, pi + 1, '\0', end, matched) ? 0 : -1;
      }
      if (!Bracket(p, pi + 1, t[ti], end, matched)) return -1;
      if (!matched) return 0;
      pi = end;
      ++ti;
      continue;
    }
    if (pc == '\\') {
      if (++pi >= p.size()) return -1;
      pc = p[pi];
    } else if (pc == '?') {
      if (ti >= t.size() || t[ti] == '/') return 0;
      ++pi;
      ++ti;
      continue;
    }
    if (ti >= t.size() || t[ti] != pc) return 0;
    ++pi;
    ++ti;
  }
  return ti == t.size() ? 1 : 0;
}

std::vector<std::string> Texts(const nlohmann::json& v) {
  std::vector<std::string> out;
  if (v.is_string()) {
    out.push_back(v.get<std::string>());
  } else if (v.is_array()) {
    for (const auto& e : v) {
      if (e.is_string()) out.push_back(e.get<std::string>());
    }
  }
  return out;
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view text) { return Match(pattern, text) == 1; }

std::vector<std::string> PolicyStringAsStringSlice(std::string_view json_value) {
  return Texts(nlohmann::json::parse(json_value, nullptr, false));
}

Status AllowedMap::AddPolicyDocument(std::string_view document) {
  auto doc = nlohmann::json::parse(document, nullptr, false);
  if (!doc.is_object()) return Fail(Error::Outcome("the policy document is not a JSON object"));
  auto st = doc.find("statement");
  if (st == doc.end()) return Ok();
  if (!st->is_array()) return Fail(Error::Outcome("the policy's statement is not a list"));
  for (const auto& s : *st) {
    if (!s.is_object()) continue;
    auto effect = s.find("effect");
    if (effect == s.end() || !effect->is_string() || effect->get<std::string>() != "allow") continue;
    auto resources = Texts(s.value("resource", nlohmann::json()));
    for (auto& a : Texts(s.value("action", nlohmann::json()))) Allow(std::move(a), resources);
  }
  return Ok();
}

void AllowedMap::Allow(std::string action, std::vector<std::string> resources) {
  for (auto& [a, r] : entries_) {
    if (a == action) {
      r.insert(r.end(), resources.begin(), resources.end());
      return;
    }
  }
  entries_.emplace_back(std::move(action), std::move(resources));
}

bool AllowedMap::Enabled(std::string_view code, std::string_view resource) const {
  for (const auto& [action, resources] : entries_) {
    if (!GlobMatch(action, code)) continue;
    for (const auto& r : resources) {
      if (GlobMatch(r, resource)) return true;
    }
  }
  return false;
}

base::AccountPolicy PolicyFor(std::string name, const std::vector<std::pair<std::string, std::string>>& grants) {
  nlohmann::ordered_json statements = nlohmann::ordered_json::array();
  for (const auto& [code, resource] : grants) {
    nlohmann::ordered_json s;
    s["effect"] = "allow";
    s["action"] = nlohmann::ordered_json::array({code});
    s["resource"] = resource;
    statements.push_back(std::move(s));
  }
  nlohmann::ordered_json doc;
  doc["version"] = "2.0";
  doc["statement"] = std::move(statements);
  base::AccountPolicy out;
  try {
    out.Content = doc.dump(4, ' ', true);
  } catch (const nlohmann::json::exception&) {
    return {};  // invalid UTF-8 in a code: no document rather than a broken one
  }
  out.Name = std::move(name);
  out.Exist = true;
  return out;
}

base::AccountPermissionWrap PermissionAnswer(const std::vector<base::AccountPermission>& required,
                                             const AllowedMap& allowed, std::string_view language,
                                             nurv::common::Time now, std::string combined_name) {
  bool zh = language == "zh";
  base::AccountPermissionWrap out;
  out.ValidationSupported = true;
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& r : required) {
    auto c = r.Copy(allowed.Enabled(r.Code, r.Resource), now);
    c.Desc = zh ? c.DescCN : c.DescEN;
    c.IfMissing = zh ? c.IfMissingCN : c.IfMissingEN;
    c.API.Docs = zh ? c.API.DocsCN : c.API.DocsEN;
    c.Policy = PolicyFor(c.Code, {{c.Code, c.Resource}});
    all.emplace_back(c.Code, c.Resource);
    out.PermissionList.push_back(std::move(c));
  }
  out.PolicyList.push_back(PolicyFor(std::move(combined_name), all));
  return out;
}

AllowedMap AllowEverything() {
  AllowedMap m;
  m.Allow("*", {"*"});
  return m;
}

}  // namespace nurv::provider::common
