// What one cascade deletes (an account, a domain, units, a virtual-tag key or
// value) and the pure tests and JSON pruning that decide whether a record
// that refers to it is deleted, narrowed or left alone. Nothing here touches
// the database beyond building query conditions.
//
// A deletedReference belongs to one cascade on one thread.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/ruleset.h"
#include "base/db/orm/query.h"
#include "base/model/anomaly_records.h"
#include "error/error.h"

namespace nurv::base {

// Unit ids may carry the suffix "@root"; it is removed before comparisons.
std::string NormaliseUnitId(std::string_view id);

// The document re-encoded by our writer, members in their order.
Result<std::string> ReencodeJson(std::string_view raw);

// The outcome of pruning one JSON document.
struct PrunedJSON {
  std::string Raw;  // the document, re-encoded with sorted keys when changed
  bool Changed = false;
  bool Drop = false;  // names the deleted tag in a way that cannot be narrowed
};

struct deletedReference {
  std::map<std::string, std::vector<std::string>> removedMounts;  // user id -> mount-point ids
  std::string owner;
  std::string account;
  std::string domain;
  std::set<std::string> units;
  std::set<std::string> grants;
  std::string tagID;
  std::string tagName;
  std::string valueID;
  std::string valueName;

  bool grant(std::string_view id) const;
  std::vector<std::string> grantIDs() const;
  std::vector<std::string> affectedUsers() const;
  bool accountRef(std::string_view account_id, std::string_view user_id) const;
  bool tagKey(std::string_view text) const;
  bool tagValue(std::string_view text) const;
  bool unitRef(std::string_view user_id, std::string_view domain_id, std::string_view unit_id,
               std::string_view grant_id) const;
  // Other users' documents and documents of a cascade without a tag come
  // back unchanged; a document that does not decode is "invalid referenced
  // filter: …".
  Result<PrunedJSON> pruneJSON(std::string_view user_id, std::string_view raw) const;
  // The list without the entries on deleted units; true when any went.
  bool pruneUnits(std::string_view user_id, std::vector<UnitMapping>& list) const;
  // Edits the mapping in place; true when it changed.
  Result<bool> editMapping(std::string_view user_id, MonthlyMapping& mapping) const;
  // Narrows a query to the candidate rows: of the affected users, or with a
  // deleted grant in the grant column.
  void scoped(Query& q, const Column& grant_column) const;
  // Of the affected users, or with a deleted grant id in the text of one of
  // the JSON columns (a superset; the reader decides exactly).
  void jsonScoped(Query& q, const std::vector<Column>& columns) const;
};

// Drops the anomaly parameter elements on deleted units, on the deleted
// account or naming the deleted tag; narrows those that can be narrowed.
Result<bool> pruneReferenceEntries(const deletedReference& ref, std::string_view user_id,
                                   std::vector<AccountAnomalyParamsEV2>& entries);
Result<bool> pruneReferenceEntries(const deletedReference& ref, std::string_view user_id,
                                   std::vector<UnitAnomalyParamsEV2>& entries);
bool pruneLegacyAnomaly(const deletedReference& ref, AccountAnomalyParamsE& params);

}  // namespace nurv::base
