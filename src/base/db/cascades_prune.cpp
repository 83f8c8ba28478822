#include "base/db/cascades_prune.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/json_writer.h"

namespace nurv::base {

namespace {

using Json = nlohmann::json;  // objects keep their keys sorted

constexpr std::string_view kRoot = "@root";

// Our one writer, so the re-encoded document escapes like every other.
template <class J>
void WriteGeneric(common::JsonWriter& w, const J& v) {
  using T = typename J::value_t;
  switch (v.type()) {
    case T::object:
      w.BeginObject();
      for (const auto& [k, m] : v.items()) {
        w.Key(k);
        WriteGeneric(w, m);
      }
      w.EndObject();
      break;
    case T::array:
      w.BeginArray();
      for (const auto& e : v) WriteGeneric(w, e);
      w.EndArray();
      break;
    case T::string:
      w.String(v.template get_ref<const std::string&>());
      break;
    case T::boolean:
      w.Bool(v.template get<bool>());
      break;
    case T::number_integer:
      w.Int(v.template get<int64_t>());
      break;
    case T::number_unsigned:
      w.Uint(v.template get<uint64_t>());
      break;
    case T::number_float:
      w.Double(v.template get<double>());
      break;
    default:
      w.Null();
  }
}

template <class J>
std::string Encode(const J& v) {
  std::string out;
  common::JsonWriter w(out);
  WriteGeneric(w, v);
  return out;
}

struct Pruned {
  bool changed = false;
  bool drop = false;
};

const std::string* StringMember(const Json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

Pruned PruneTag(const deletedReference& ref, Json& v) {
  Pruned out;
  if (v.is_object()) {
    if (auto* key = StringMember(v, "key"); key && ref.tagKey(*key)) {
      if (ref.valueID.empty()) return {false, true};
      auto it = v.find("values");
      if (it != v.end() && it->is_array() && !it->empty()) {
        Json kept = Json::array();
        for (const auto& e : *it) {
          if (!(e.is_string() && ref.tagValue(e.get_ref<const std::string&>()))) kept.push_back(e);
        }
        if (kept.size() != it->size()) {
          *it = kept;
          out.changed = true;
          if (kept.empty()) return {true, true};
        }
      }
    }
    if (auto* by = StringMember(v, "groupBy"); by && ref.tagKey(*by)) {
      if (ref.valueID.empty()) return {out.changed, true};
      if (auto* gk = StringMember(v, "groupKey"); gk && ref.tagValue(*gk)) return {out.changed, true};
    }
    for (auto& [k, m] : v.items()) {
      auto p = PruneTag(ref, m);
      out.changed = out.changed || p.changed;
      if (p.drop) return {out.changed, true};
    }
    return out;
  }
  if (v.is_array()) {
    for (auto& e : v) {
      auto p = PruneTag(ref, e);
      out.changed = out.changed || p.changed;
      if (p.drop) return {out.changed, true};
    }
  }
  return out;
}

template <class E>
Result<bool> PruneEntries(const deletedReference& ref, std::string_view user_id, std::vector<E>& entries) {
  if (user_id != ref.owner) return false;
  bool changed = false;
  std::vector<E> kept;
  kept.reserve(entries.size());
  for (auto& e : entries) {
    const std::string raw = common::ToJson(e);
    Json obj = Json::parse(raw, nullptr, false);
    bool bad = false;
    if (obj.is_object()) {
      const std::string* gid = StringMember(obj, "groupId");
      if (gid && ref.units.contains(NormaliseUnitId(*gid))) bad = true;
      const std::string* by = StringMember(obj, "groupBy");
      if (!ref.account.empty() && by && *by == "account" && gid && *gid == ref.account) bad = true;
    }
    auto pr = ref.pruneJSON(user_id, raw);
    if (!pr) return Fail(pr.error());
    if (bad || pr->Drop) {
      changed = true;
      continue;
    }
    if (pr->Changed) {
      auto back = common::FromJson<E>(pr->Raw);
      if (!back) return Fail(back.error());
      kept.push_back(std::move(*back));
      changed = true;
      continue;
    }
    kept.push_back(std::move(e));
  }
  entries = std::move(kept);
  return changed;
}

}  // namespace

Result<std::string> ReencodeJson(std::string_view raw) {
  auto v = nlohmann::ordered_json::parse(raw, nullptr, false);
  if (v.is_discarded()) return Fail(Error::Plain("invalid JSON document"));
  return Encode(v);
}

std::string NormaliseUnitId(std::string_view id) {
  if (id.size() >= kRoot.size() && id.ends_with(kRoot)) id.remove_suffix(kRoot.size());
  return std::string(id);
}

bool deletedReference::grant(std::string_view id) const { return !id.empty() && grants.contains(std::string(id)); }

std::vector<std::string> deletedReference::grantIDs() const { return {grants.begin(), grants.end()}; }

std::vector<std::string> deletedReference::affectedUsers() const {
  std::vector<std::string> out{owner};
  for (const auto& [user, mounts] : removedMounts) {
    if (user != owner) out.push_back(user);
  }
  return out;
}

bool deletedReference::accountRef(std::string_view account_id, std::string_view user_id) const {
  return !account.empty() && account == account_id && user_id == owner;
}

bool deletedReference::tagKey(std::string_view text) const {
  if (tagID.empty() || !text.starts_with("vtag::")) return false;
  auto rest = text.substr(6);
  return rest == tagName || rest == tagID;
}

bool deletedReference::tagValue(std::string_view text) const {
  return (!valueID.empty() && valueID == text) || (!valueName.empty() && valueName == text);
}

bool deletedReference::unitRef(std::string_view user_id, std::string_view domain_id, std::string_view unit_id,
                               std::string_view grant_id) const {
  const std::string unit = NormaliseUnitId(unit_id);
  if (auto it = removedMounts.find(std::string(user_id)); it != removedMounts.end()) {
    for (const auto& m : it->second) {
      if (unit == m || unit.starts_with(m + "-")) return true;
    }
  }
  if (grant(grant_id)) return true;
  if (user_id != owner) return false;
  if (!domain.empty()) return domain_id == domain || unit == domain;
  return !unit.empty() && units.contains(unit);
}

Result<PrunedJSON> deletedReference::pruneJSON(std::string_view user_id, std::string_view raw) const {
  PrunedJSON out{std::string(raw), false, false};
  if (user_id != owner || tagID.empty() || raw.empty()) return out;
  Json v;
  try {
    v = Json::parse(raw);
  } catch (const std::exception& e) {
    auto cause = std::make_shared<const Error>(Error::Plain(e.what()));
    return Fail(Error::Plain(std::string("invalid referenced filter: ") + e.what(), cause));
  }
  auto p = PruneTag(*this, v);
  out.Drop = p.drop;
  if (!p.changed) return out;
  out.Raw = Encode(v);
  out.Changed = true;
  return out;
}

bool deletedReference::pruneUnits(std::string_view user_id, std::vector<UnitMapping>& list) const {
  if (user_id != owner || units.empty()) return false;
  auto before = list.size();
  std::erase_if(list, [&](const UnitMapping& u) { return units.contains(NormaliseUnitId(u.UnitId)); });
  return list.size() != before;
}

Result<bool> deletedReference::editMapping(std::string_view user_id, MonthlyMapping& mapping) const {
  bool changed = false;
  std::vector<AccountMapping> kept;
  for (auto& a : mapping.AccountMappingList) {
    if (grant(a.RbacAccessId) || (!account.empty() && a.AccountId == account && user_id == owner)) {
      changed = true;
      continue;
    }
    if (user_id == owner && !tagID.empty()) {
      auto pr = pruneJSON(user_id, common::ToJson(a.Includes));
      if (!pr) return Fail(pr.error());
      if (pr->Drop || (valueID.empty() && tagKey(a.GroupBy))) {
        a.GroupBy = "total";
        a.GroupMappingList.clear();
        a.Includes = Includes{};
        a.IsResourceMapping = false;
        changed = true;
      } else {
        if (pr->Changed) {
          auto back = common::FromJson<Includes>(pr->Raw);
          if (!back) return Fail(back.error());
          a.Includes = std::move(*back);
          changed = true;
        }
        if (tagKey(a.GroupBy) && !valueID.empty()) {
          auto before = a.GroupMappingList.size();
          std::erase_if(a.GroupMappingList, [&](const GroupMapping& g) { return tagValue(g.GroupKey); });
          changed = changed || a.GroupMappingList.size() != before;
        }
      }
    }
    for (auto& g : a.GroupMappingList) {
      changed = pruneUnits(user_id, g.UnitMappingList) || changed;
      for (auto& r : g.GroupRowMappingList) changed = pruneUnits(user_id, r.UnitMappingList) || changed;
    }
    kept.push_back(std::move(a));
  }
  mapping.AccountMappingList = std::move(kept);
  return changed;
}

void deletedReference::scoped(Query& q, const Column& grant_column) const {
  Sql c;
  c.Add("(").Add(In(Column("user_id"), affectedUsers()));
  if (!grants.empty()) c.Add(" OR ").Add(In(grant_column, grantIDs()));
  c.Add(")");
  q.Where(std::move(c));
}

void deletedReference::jsonScoped(Query& q, const std::vector<Column>& columns) const {
  Sql c;
  c.Add("(").Add(In(Column("user_id"), affectedUsers()));
  for (const auto& g : grants) {
    for (const auto& col : columns) {
      c.Add(" OR ").Ident(col).Add("::text LIKE ").BindValue("%" + g + "%");
    }
  }
  c.Add(")");
  q.Where(std::move(c));
}

Result<bool> pruneReferenceEntries(const deletedReference& ref, std::string_view user_id,
                                   std::vector<AccountAnomalyParamsEV2>& entries) {
  return PruneEntries(ref, user_id, entries);
}

Result<bool> pruneReferenceEntries(const deletedReference& ref, std::string_view user_id,
                                   std::vector<UnitAnomalyParamsEV2>& entries) {
  return PruneEntries(ref, user_id, entries);
}

bool pruneLegacyAnomaly(const deletedReference& ref, AccountAnomalyParamsE& params) {
  bool changed = false;
  std::vector<AccountAnomalyParamsByGroup> kept;
  for (auto& e : params.ByGroup) {
    if (ref.tagKey(e.GroupBy)) {
      if (ref.valueID.empty()) {
        changed = true;
        continue;
      }
      auto before = e.Groups.size();
      std::erase_if(e.Groups, [&](const AccountAnomalyParamsGroup& g) { return ref.tagValue(g.GroupKey.Key); });
      changed = changed || e.Groups.size() != before;
    }
    kept.push_back(std::move(e));
  }
  params.ByGroup = std::move(kept);
  return changed;
}

}  // namespace nurv::base
