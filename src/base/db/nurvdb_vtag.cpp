#include "base/db/nurvdb_vtag.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/alloc/nrn.h"
#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/db/nurvdb_cascade.h"
#include "base/db/nurvdb_util.h"
#include "base/model/md5.h"
#include "common/uid.h"

namespace nurv::base {

using dbutil::Wrap;
using dbutil::WrapDone;

namespace {

constexpr const char* kDuplicateKey = "duplicate virtual tag key";

std::string NoSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

VTags ToVTags(VTagKey k) { return VTags{std::move(k.Key), std::move(k.Id), std::move(k.Values)}; }

void AppendValues(std::vector<VTagValue>& into, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    auto name = NoSpaces(n);
    if (name.empty()) continue;
    into.push_back(VTagValue{"vtval" + common::NewUid(), std::move(name)});
  }
}

Query KeyQuery(std::string_view user_id, std::string_view key_id) {
  Query q;
  q.Eq("user_id", user_id).Eq("id", key_id);
  return q;
}

// Serialises key creations and renames of one user, so two of them cannot
// both find a name free.
Status LockUserKeys(Session& tx, std::string_view user_id) {
  auto r = tx.Exec("SELECT pg_advisory_xact_lock(hashtext('v_tag_key:' || ?::text))", user_id);
  if (!r) return Fail(r.error());
  return Ok();
}

Status WriteValues(Session& s, std::string_view user_id, std::string_view key_id,
                   const std::vector<VTagValue>& values) {
  auto n = s.UpdateColumn<VTagKey>(KeyQuery(user_id, key_id), "values", common::ToJson(values));
  if (!n) return Fail(n.error());
  return Ok();
}

// Runs fn on the user's key locked in a transaction; a missing key is
// success and fn is not called. The lookup's failure is wrapped.
Status WithLockedKey(Session& s, std::string_view user_id, std::string_view key_id,
                     const std::function<Status(Session&, VTagKey&)>& fn) {
  return s.Transaction([&](Tx& tx) -> Status {
    auto k = tx.Take<VTagKey>(KeyQuery(user_id, key_id).Lock());
    if (!k) return Fail(nerr::DbError(k.error()));
    if (!k->has_value()) return Ok();
    return fn(tx, **k);
  });
}

}  // namespace

// ---- keys and values ----

Result<std::vector<VTags>> ListVTags(NurvDB& db, std::string_view user_id) {
  auto rows = db.GetDBRaw().Find<VTagKey>(Query().Eq("user_id", user_id));
  if (!rows) return Fail(nerr::DbError(rows.error()));
  std::vector<VTags> out;
  out.reserve(rows->size());
  for (auto& k : *rows) out.push_back(ToVTags(std::move(k)));
  return out;
}

Result<std::optional<VTags>> GetVTags(NurvDB& db, std::string_view user_id, std::string_view key_id) {
  auto k = db.GetDBRaw().Take<VTagKey>(KeyQuery(user_id, key_id));
  if (!k) return Fail(nerr::DbError(k.error()));
  if (!k->has_value()) return std::optional<VTags>();
  return std::optional<VTags>(ToVTags(std::move(**k)));
}

Result<VTags> GetVTagsKey(NurvDB& db, std::string_view user_id, std::string_view key_id) {
  auto k = GetVTags(db, user_id, key_id);
  if (!k) return Fail(k.error());
  if (!k->has_value()) return Fail(Error::Plain("bad vtag key ID"));
  return std::move(**k);
}

Result<std::optional<VTags>> GetVTagsWithKeyName(NurvDB& db, std::string_view user_id, std::string_view key_name) {
  auto k = db.GetDBRaw().Take<VTagKey>(Query().Eq("user_id", user_id).Eq("key", key_name).Order("\"id\""));
  if (!k) return Fail(nerr::DbError(k.error()));
  if (!k->has_value()) return std::optional<VTags>();
  return std::optional<VTags>(ToVTags(std::move(**k)));
}

Status CreateVTagKey(NurvDB& db, std::string_view user_id, std::string_view key_name,
                     const std::vector<std::string>& values) {
  const std::string name = NoSpaces(key_name);
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto st = LockUserKeys(tx, user_id); !st) return st;
    auto dup = tx.Take<VTagKey>(Query().Eq("user_id", user_id).Eq("key", name));
    if (!dup) return Fail(nerr::DbError(dup.error()));
    if (dup->has_value()) return Fail(Error::Plain(kDuplicateKey));
    VTagKey k;
    k.UserId = user_id;
    k.Key = name;
    AppendValues(k.Values, values);
    return tx.Create(k);
  });
}

Status UpdateVTagKeyDesc(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view name) {
  const std::string new_name = NoSpaces(name);
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto st = LockUserKeys(tx, user_id); !st) return st;
    auto k = tx.Take<VTagKey>(KeyQuery(user_id, key_id));
    if (!k) return Fail(nerr::DbError(k.error()));
    if (!k->has_value() || new_name.empty()) return Ok();
    // Two keys of one name would both be hit by name references.
    auto dup = tx.Take<VTagKey>(Query().Eq("user_id", user_id).Eq("key", new_name).Where("\"id\" <> ?", key_id));
    if (!dup) return Fail(nerr::DbError(dup.error()));
    if (dup->has_value()) return Fail(Error::Plain(kDuplicateKey));
    auto n = tx.UpdateColumn<VTagKey>(KeyQuery(user_id, key_id), "key", new_name);
    if (!n) return Fail(n.error());
    return Ok();
  });
}

Status UpdateVTagValueDesc(NurvDB& db, std::string_view user_id, std::string_view key_id,
                           std::string_view value_id, std::string_view name) {
  const std::string new_name = NoSpaces(name);
  return WithLockedKey(db.GetDBRaw(), user_id, key_id, [&](Session& s, VTagKey& k) -> Status {
    for (auto& v : k.Values) {
      if (v.Id == value_id) v.Value = new_name;
    }
    return WriteValues(s, user_id, key_id, k.Values);
  });
}

Status AddVTagVal(NurvDB& db, std::string_view user_id, std::string_view key_id,
                  const std::vector<std::string>& values) {
  return WithLockedKey(db.GetDBRaw(), user_id, key_id, [&](Session& s, VTagKey& k) -> Status {
    AppendValues(k.Values, values);
    return WriteValues(s, user_id, key_id, k.Values);
  });
}

Status deleteVTagValueRecord(Session& s, std::string_view user_id, std::string_view key_id,
                             std::string_view value_id) {
  return WithLockedKey(s, user_id, key_id, [&](Session& tx, VTagKey& k) -> Status {
    std::erase_if(k.Values, [&](const VTagValue& v) { return v.Id == value_id; });
    return WriteValues(tx, user_id, key_id, k.Values);
  });
}

Status DeleteVTagKey(NurvDB& db, std::string_view user_id, std::string_view key_id) {
  return DeleteVTagCascade(db.GetDBRaw(), user_id, key_id, "");
}

Status DeleteVTagVal(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view value_id) {
  return DeleteVTagCascade(db.GetDBRaw(), user_id, key_id, value_id);
}

// ---- mapping groups ----

Result<std::vector<VTagMappingGroup>> ListVTagMappingGroup(NurvDB& db, std::string_view user_id,
                                                           std::string_view account_id, std::string_view key_id,
                                                           std::string_view value_id) {
  Query q;
  q.Eq("user_id", user_id);
  if (!account_id.empty()) q.Eq("account_id", account_id);
  if (!key_id.empty()) q.Eq("key_id", key_id);
  if (!value_id.empty()) q.Eq("val_id", value_id);
  return db.GetDBRaw().Find<VTagMappingGroup>(q);
}

Result<std::optional<VTagMappingGroup>> GetVTagMappingGroupWithId(NurvDB& db, std::string_view user_id,
                                                                  std::string_view id) {
  return db.GetDBRaw().Take<VTagMappingGroup>(Query().Eq("user_id", user_id).Eq("id", id));
}

Status UpsertVTagMappingGroup(NurvDB& db, VTagMappingGroup& g) { return Wrap(db.GetDBRaw().Create(g)); }

Status DeleteVTagMappingGroup(Session& s, std::string_view user_id, std::string_view account_id,
                              std::string_view key_id, std::string_view value_id) {
  if (key_id.empty()) return Fail(Error::Plain("bad tag key & value"));
  Query q;
  q.Eq("user_id", user_id).Eq("key_id", key_id);
  if (!account_id.empty()) q.Eq("account_id", account_id);
  if (!value_id.empty()) q.Eq("val_id", value_id);
  return WrapDone(s.Delete<VTagMappingGroup>(q));
}

Status DeleteVTagMappingGroupWithId(NurvDB& db, std::string_view user_id, std::string_view id) {
  return WrapDone(db.GetDBRaw().Delete<VTagMappingGroup>(Query().Eq("user_id", user_id).Eq("id", id)));
}

namespace {
Status SetGroupColumns(NurvDB& db, std::string_view id, const std::vector<std::pair<std::string, SqlValue>>& cols) {
  auto n = db.GetDBRaw().UpdateColumns<VTagMappingGroup>(Query().Eq("id", id), cols);
  if (!n) return Fail(n.error());
  return Ok();
}
}  // namespace

Status UpdateVTagMappingGroupStatus(NurvDB& db, std::string_view id, std::string_view status) {
  return SetGroupColumns(db, id, {{"status", Arg(status)}});
}

Status UpdateVTagMappingGroupError(NurvDB& db, std::string_view id, std::string_view text) {
  return SetGroupColumns(db, id, {{"status", Arg("Failed")}, {"error", Arg(text)}});
}

Status UpdateVTagMappingGroupProcessed(NurvDB& db, std::string_view id, int64_t processed) {
  return SetGroupColumns(db, id, {{"processed", Arg(processed)}});
}

// ---- marks ----

namespace {

Status RunMarkRemoval(Session& tx, std::string_view user_id, std::string_view key_id, std::string_view value_id,
                      bool resource) {
  // Scope: the user's marks with the key (any value), or with exactly key -> value.
  Result<Rows> r;
  if (value_id.empty()) {
    r = resource ? tx.Exec("DELETE FROM v_tag_resource_mark WHERE user_id = ? AND jsonb_exists(tags, ?) "
                           "AND (tags - ?::text) = '{}'::jsonb",
                           user_id, key_id, key_id)
                 : tx.Exec("DELETE FROM v_tag_dim_mark WHERE user_id = ? AND jsonb_exists(tags, ?) "
                           "AND (tags - ?::text) = '{}'::jsonb",
                           user_id, key_id, key_id);
    if (!r) return Fail(r.error());
    r = resource ? tx.Exec("UPDATE v_tag_resource_mark SET tags_to_group = tags_to_group - (?::text || "
                           "coalesce(tags ->> ?::text, '')), tags = tags - ?::text, updated_at = now() "
                           "WHERE user_id = ? AND jsonb_exists(tags, ?)",
                           key_id, key_id, key_id, user_id, key_id)
                 : tx.Exec("UPDATE v_tag_dim_mark SET tags_to_group = tags_to_group - (?::text || "
                           "coalesce(tags ->> ?::text, '')), tags = tags - ?::text, updated_at = now() "
                           "WHERE user_id = ? AND jsonb_exists(tags, ?)",
                           key_id, key_id, key_id, user_id, key_id);
  } else {
    r = resource ? tx.Exec("DELETE FROM v_tag_resource_mark WHERE user_id = ? AND "
                           "tags @> jsonb_build_object(?::text, ?::text) AND (tags - ?::text) = '{}'::jsonb",
                           user_id, key_id, value_id, key_id)
                 : tx.Exec("DELETE FROM v_tag_dim_mark WHERE user_id = ? AND "
                           "tags @> jsonb_build_object(?::text, ?::text) AND (tags - ?::text) = '{}'::jsonb",
                           user_id, key_id, value_id, key_id);
    if (!r) return Fail(r.error());
    r = resource ? tx.Exec("UPDATE v_tag_resource_mark SET tags_to_group = tags_to_group - (?::text || ?::text), "
                           "tags = tags - ?::text, updated_at = now() WHERE user_id = ? AND "
                           "tags @> jsonb_build_object(?::text, ?::text)",
                           key_id, value_id, key_id, user_id, key_id, value_id)
                 : tx.Exec("UPDATE v_tag_dim_mark SET tags_to_group = tags_to_group - (?::text || ?::text), "
                           "tags = tags - ?::text, updated_at = now() WHERE user_id = ? AND "
                           "tags @> jsonb_build_object(?::text, ?::text)",
                           key_id, value_id, key_id, user_id, key_id, value_id);
  }
  if (!r) return Fail(r.error());
  return Ok();
}

Status RunGroupUntag(Session& tx, std::string_view user_id, const VTagMappingGroup& g, bool resource) {
  const std::string pair = g.KeyId + g.ValId;
  auto r = resource ? tx.Exec("DELETE FROM v_tag_resource_mark WHERE user_id = ? AND "
                              "tags @> jsonb_build_object(?::text, ?::text) AND "
                              "tags_to_group @> jsonb_build_object(?::text, ?::text) AND (tags - ?::text) = '{}'::jsonb",
                              user_id, g.KeyId, g.ValId, pair, g.Id, g.KeyId)
                    : tx.Exec("DELETE FROM v_tag_dim_mark WHERE user_id = ? AND "
                              "tags @> jsonb_build_object(?::text, ?::text) AND "
                              "tags_to_group @> jsonb_build_object(?::text, ?::text) AND (tags - ?::text) = '{}'::jsonb",
                              user_id, g.KeyId, g.ValId, pair, g.Id, g.KeyId);
  if (!r) return Fail(r.error());
  r = resource ? tx.Exec("UPDATE v_tag_resource_mark SET tags = tags - ?::text, "
                         "tags_to_group = tags_to_group - ?::text, updated_at = now() WHERE user_id = ? AND "
                         "tags @> jsonb_build_object(?::text, ?::text) AND "
                         "tags_to_group @> jsonb_build_object(?::text, ?::text)",
                         g.KeyId, pair, user_id, g.KeyId, g.ValId, pair, g.Id)
               : tx.Exec("UPDATE v_tag_dim_mark SET tags = tags - ?::text, "
                         "tags_to_group = tags_to_group - ?::text, updated_at = now() WHERE user_id = ? AND "
                         "tags @> jsonb_build_object(?::text, ?::text) AND "
                         "tags_to_group @> jsonb_build_object(?::text, ?::text)",
                         g.KeyId, pair, user_id, g.KeyId, g.ValId, pair, g.Id);
  if (!r) return Fail(r.error());
  return Ok();
}

}  // namespace

Status deleteVTagMark(Session& s, VTagMarkTable table, std::string_view user_id, std::string_view key_id,
                      std::string_view value_id) {
  return s.Transaction([&](Tx& tx) -> Status {
    return RunMarkRemoval(tx, user_id, key_id, value_id, table == VTagMarkTable::kResource);
  });
}

Status DeleteVTagResourceMark(NurvDB& db, std::string_view user_id, std::string_view key_id,
                              std::string_view value_id) {
  return deleteVTagMark(db.GetDBRaw(), VTagMarkTable::kResource, user_id, key_id, value_id);
}

Status DeleteVTagDimMark(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view value_id) {
  return deleteVTagMark(db.GetDBRaw(), VTagMarkTable::kDim, user_id, key_id, value_id);
}

Status UntagVTagMappingGroup(Session& s, std::string_view user_id, const VTagMappingGroup& g) {
  return s.Transaction([&](Tx& tx) -> Status {
    if (auto st = RunGroupUntag(tx, user_id, g, true); !st) return st;
    return RunGroupUntag(tx, user_id, g, false);
  });
}

Result<VTagValNRNFilters> ListVTagValNRNFilters(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                                std::string_view key_id) {
  auto marks = db.GetDBRaw().Find<VTagResourceMark>(
      Query().Eq("user_id", user_id).Eq("account_id", account_id).Where("jsonb_exists(\"tags\", ?)", key_id));
  if (!marks) return Fail(marks.error());
  std::vector<std::string> order;
  std::unordered_map<std::string, std::vector<std::string>> by_value;
  for (auto& m : *marks) {
    auto it = m.Tags.find(std::string(key_id));
    if (it == m.Tags.end()) continue;
    auto& names = by_value[it->second];
    if (names.empty()) order.push_back(it->second);
    names.push_back(std::move(m.NRN));
  }
  VTagValNRNFilters out;
  for (const auto& v : order) {
    for (auto& n : by_value[v]) {
      out.ValueIds.push_back(v);
      out.Nrns.push_back(std::move(n));
    }
  }
  return out;
}

Result<NrnsWithVTag> ListNrnWithVTagValuesWithName(NurvDB& db, std::string_view user_id,
                                                   std::string_view account_id, std::string_view key_name,
                                                   const std::vector<std::string>& value_names) {
  auto key = GetVTagsWithKeyName(db, user_id, key_name);
  if (!key) return Fail(key.error());
  NrnsWithVTag out;
  if (!key->has_value()) return out;
  const VTags& k = **key;
  std::unordered_map<std::string, std::string> id_of;
  std::unordered_map<std::string, std::string> name_of;
  for (const auto& v : k.Values) {
    id_of[v.Value] = v.Id;
    name_of[v.Id] = v.Value;
  }
  std::vector<std::string> ids;
  for (const auto& n : value_names) {
    if (auto it = id_of.find(n); it != id_of.end()) ids.push_back(it->second);
  }
  // Names were asked for and none is a value of the key: nothing matches
  // (an empty request is what means any value).
  if (!value_names.empty() && ids.empty()) return out;
  Query q;
  q.Eq("user_id", user_id).Eq("account_id", account_id);
  if (ids.empty()) {
    q.Where("jsonb_exists(\"tags\", ?)", k.KeyId);
  } else {
    q.Where("(\"tags\" ->> ?::text) = ANY(?)", k.KeyId, ids);
  }
  auto marks = db.GetDBRaw().Find<VTagResourceMark>(q);
  if (!marks) return Fail(marks.error());
  for (auto& m : *marks) {
    out.Nrns.push_back(m.NRN);
    auto it = m.Tags.find(k.KeyId);
    if (it == m.Tags.end()) continue;
    if (auto nit = name_of.find(it->second); nit != name_of.end()) {
      out.ByNrn[m.NRN] = VTag{k.Key, k.KeyId, nit->second, it->second};
    }
  }
  return out;
}

Result<std::map<std::string, std::string>> VTagDimMarkValues(NurvDB& db, std::string_view user_id,
                                                             std::string_view account_id, std::string_view key_id) {
  auto marks = db.GetDBRaw().Find<VTagDimMark>(
      Query().Eq("user_id", user_id).Eq("account_id", account_id).Where("jsonb_exists(\"tags\", ?)", key_id));
  if (!marks) return Fail(marks.error());
  std::map<std::string, std::string> out;
  for (auto& m : *marks) {
    if (auto it = m.Tags.find(std::string(key_id)); it != m.Tags.end()) out[m.DimListId] = it->second;
  }
  return out;
}

Status CheckVTagUnits(const Account& account, const std::vector<std::string>& ids,
                      const std::vector<VTagPickedUnit>& units) {
  if (!units.empty()) {
    std::unordered_map<std::string, const VTagPickedUnit*> by_id;
    for (const auto& u : units) by_id[u.Id] = &u;
    for (const auto& id : ids) {
      auto it = by_id.find(id);
      if (it == by_id.end() || GetId(it->second->DimList) != id) return Fail(Error::Plain("bad unit " + id));
    }
    return Ok();
  }
  for (const auto& id : ids) {
    auto nrn = NrnFromString(id);
    if (!nrn || nrn->AccountId != account.Id || nrn->AccountType != account.Type) {
      return Fail(Error::Plain("bad resource " + id));
    }
  }
  return Ok();
}

Error ErrVTagUnitUnknown(std::string_view id) {
  const Error& sentinel = ErrVTagUnitUnknown();
  return Error::Plain(fmt::format("{}: {}", sentinel.Text(), id), std::make_shared<const Error>(sentinel));
}

namespace {
std::string MetaUserId(const ReqMeta& meta) { return meta.User ? meta.User->Id : std::string(); }

template <class F>
Status ForChunks(const std::vector<std::string>& ids, F&& fn) {
  for (size_t at = 0; at < ids.size(); at += kVTagChunk) {
    std::vector<std::string> chunk(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                   ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + kVTagChunk)));
    if (auto st = fn(chunk); !st) return st;
  }
  return Ok();
}
}  // namespace

Result<std::vector<VTagPickedUnit>> ResolveVTagDimUnits(NurvDB& db, const ReqMeta& meta, const Account& account,
                                                        const std::vector<std::string>& ids,
                                                        const std::vector<VTagPickedUnit>& units) {
  std::unordered_map<std::string, ABillGroupRowDimList> known;
  for (const auto& u : units) {
    if (GetId(u.DimList) == u.Id) known[u.Id] = u.DimList;
  }
  std::vector<std::string> missing;
  for (const auto& id : ids) {
    if (!known.contains(id)) missing.push_back(id);
  }
  const std::string user_id = MetaUserId(meta);
  auto st = ForChunks(missing, [&](const std::vector<std::string>& chunk) -> Status {
    auto marks = db.GetDBRaw().Find<VTagDimMark>(
        Query().Eq("user_id", user_id).Eq("account_id", account.Id).In("dim_list_id", chunk));
    if (!marks) return Fail(marks.error());
    for (auto& m : *marks) {
      if (GetId(m.DimList) == m.DimListId) known[m.DimListId] = std::move(m.DimList);
    }
    return Ok();
  });
  if (!st) return Fail(st.error());
  std::vector<VTagPickedUnit> out;
  out.reserve(ids.size());
  for (const auto& id : ids) {
    auto it = known.find(id);
    if (it == known.end()) return Fail(ErrVTagUnitUnknown(id));
    out.push_back(VTagPickedUnit{id, it->second});
  }
  return out;
}

Status TagVTagUnitsInline(NurvDB& db, const ReqMeta& meta, const Account& account, std::string_view key_id,
                          std::string_view value_id, std::string_view group_id, const std::vector<std::string>& ids,
                          const std::vector<VTagPickedUnit>& units) {
  if (auto st = CheckVTagUnits(account, ids, units); !st) return st;
  const std::string user_id = MetaUserId(meta);
  const std::string pair = std::string(key_id) + std::string(value_id);
  const bool dim = !units.empty();
  std::unordered_map<std::string, const VTagPickedUnit*> unit_of;
  for (const auto& u : units) unit_of[u.Id] = &u;
  return ForChunks(ids, [&](const std::vector<std::string>& raw) -> Status {
    // One row per id: a statement cannot upsert the same row twice.
    std::vector<std::string> chunk;
    std::unordered_set<std::string> seen;
    for (const auto& id : raw) {
      if (seen.insert(id).second) chunk.push_back(id);
    }
    // The stored tags are merged with the new pair inside the database: the
    // key's value is replaced, the other keys and group entries stay.
    Result<Rows> r;
    if (!dim) {
      r = db.GetDBRaw().Exec(
          "INSERT INTO v_tag_resource_mark (id, nrn, user_id, account_id, account_type, tags, tags_to_group, "
          "created_at, updated_at) SELECT u.id, u.id, ?, ?, ?, jsonb_build_object(?::text, ?::text), "
          "jsonb_build_object(?::text, ?::text), now(), now() FROM unnest(?::text[]) AS u(id) "
          "ON CONFLICT (id) DO UPDATE SET tags = coalesce(v_tag_resource_mark.tags, '{}'::jsonb) || EXCLUDED.tags, "
          "tags_to_group = coalesce(v_tag_resource_mark.tags_to_group, '{}'::jsonb) || EXCLUDED.tags_to_group, "
          "updated_at = now()",
          user_id, account.Id, account.Type, key_id, value_id, pair, group_id, chunk);
    } else {
      std::vector<std::string> mark_ids, dim_lists;
      mark_ids.reserve(chunk.size());
      dim_lists.reserve(chunk.size());
      for (const auto& id : chunk) {
        mark_ids.push_back("vtdm-" + Md5Hex(user_id + "-" + account.Id + "-" + id));
        dim_lists.push_back(common::ToJson(unit_of.at(id)->DimList));
      }
      r = db.GetDBRaw().Exec(
          "INSERT INTO v_tag_dim_mark (id, dim_list_id, dim_list, user_id, account_id, account_type, tags, "
          "tags_to_group, created_at, updated_at) SELECT u.mid, u.did, u.dl::jsonb, ?, ?, ?, "
          "jsonb_build_object(?::text, ?::text), jsonb_build_object(?::text, ?::text), now(), now() "
          "FROM unnest(?::text[], ?::text[], ?::text[]) AS u(mid, did, dl) "
          "ON CONFLICT (id) DO UPDATE SET tags = coalesce(v_tag_dim_mark.tags, '{}'::jsonb) || EXCLUDED.tags, "
          "tags_to_group = coalesce(v_tag_dim_mark.tags_to_group, '{}'::jsonb) || EXCLUDED.tags_to_group, "
          "updated_at = now()",
          user_id, account.Id, account.Type, key_id, value_id, pair, group_id, mark_ids, chunk, dim_lists);
    }
    if (!r) return Fail(r.error());
    return Ok();
  });
}

Result<int64_t> MaterializeVTagMappingGroup(NurvDB& db, VTagMappingGroup& g) {
  if (!g.Nrns.empty()) return static_cast<int64_t>(g.Nrns.size());
  const std::string pair = g.KeyId + g.ValId;
  auto res = db.GetDBRaw().Exec(
      "SELECT nrn FROM v_tag_resource_mark WHERE user_id = ? AND account_id = ? AND "
      "tags @> jsonb_build_object(?::text, ?::text) AND tags_to_group @> jsonb_build_object(?::text, ?::text)",
      g.UserId, g.AccountId, g.KeyId, g.ValId, pair, g.Id);
  if (!res) return Fail(res.error());
  auto dims = db.GetDBRaw().Exec(
      "SELECT dim_list_id FROM v_tag_dim_mark WHERE user_id = ? AND account_id = ? AND "
      "tags @> jsonb_build_object(?::text, ?::text) AND tags_to_group @> jsonb_build_object(?::text, ?::text)",
      g.UserId, g.AccountId, g.KeyId, g.ValId, pair, g.Id);
  if (!dims) return Fail(dims.error());
  std::vector<std::string> list;
  for (size_t i = 0; i < res->size(); ++i) list.emplace_back(res->Text(i, 0));
  for (size_t i = 0; i < dims->size(); ++i) list.emplace_back(dims->Text(i, 0));
  if (list.empty()) return 0;
  g.Nrns = std::move(list);
  g.Includes = Includes{};
  if (auto st = UpsertVTagMappingGroup(db, g); !st) return Fail(st.error());
  return static_cast<int64_t>(g.Nrns.size());
}

}  // namespace nurv::base
