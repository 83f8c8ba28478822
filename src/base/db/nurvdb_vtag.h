// Virtual-tag storage of the main database: keys with their values
// (v_tag_key), mapping groups (v_tag_mapping_group) and the marks that carry
// the tags of a resource (v_tag_resource_mark) or of a dimension combination
// (v_tag_dim_mark).
//
// Every operation filters by the caller's user id. Value lists and marks are
// changed under a row lock or inside the database (JSONB operators), so two
// concurrent changes never lose one another. "Wrapped" failures are 1003;
// the others come back as the database gave them.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/vtag.h"
#include "base/contract/provider_results.h"
#include "base/core/base_tables.h"
#include "base/db/nurv_db.h"
#include "base/model/abill.h"
#include "base/model/account.h"
#include "error/error.h"

namespace nurv::base {

struct ReqMeta;

// ---- keys and values ----
Result<std::vector<VTags>> ListVTags(NurvDB& db, std::string_view user_id);
// "bad vtag key ID" (plain) when the user has no such key.
Result<VTags> GetVTagsKey(NurvDB& db, std::string_view user_id, std::string_view key_id);
Result<std::optional<VTags>> GetVTags(NurvDB& db, std::string_view user_id, std::string_view key_id);
Result<std::optional<VTags>> GetVTagsWithKeyName(NurvDB& db, std::string_view user_id, std::string_view key_name);
// Spaces are removed from names; "duplicate virtual tag key" when the user
// has a key of that name.
Status CreateVTagKey(NurvDB& db, std::string_view user_id, std::string_view key_name,
                     const std::vector<std::string>& values);
// An empty new name changes nothing; the name of another key of the user is
// refused with "duplicate virtual tag key".
Status UpdateVTagKeyDesc(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view name);
Status UpdateVTagValueDesc(NurvDB& db, std::string_view user_id, std::string_view key_id,
                           std::string_view value_id, std::string_view name);
Status AddVTagVal(NurvDB& db, std::string_view user_id, std::string_view key_id,
                  const std::vector<std::string>& values);
// The virtual-tag cascade (the whole key, or one value).
Status DeleteVTagKey(NurvDB& db, std::string_view user_id, std::string_view key_id);
Status DeleteVTagVal(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view value_id);
// Drops the value from the key's list, on the given session (the cascade's
// transaction); a missing key is success.
Status deleteVTagValueRecord(Session& s, std::string_view user_id, std::string_view key_id,
                             std::string_view value_id);

// ---- mapping groups ----
// Account, key and value narrow the list only when non-empty.
Result<std::vector<VTagMappingGroup>> ListVTagMappingGroup(NurvDB& db, std::string_view user_id,
                                                           std::string_view account_id, std::string_view key_id,
                                                           std::string_view value_id);
Result<std::optional<VTagMappingGroup>> GetVTagMappingGroupWithId(NurvDB& db, std::string_view user_id,
                                                                  std::string_view id);
Status UpsertVTagMappingGroup(NurvDB& db, VTagMappingGroup& g);
// "bad tag key & value" without a key id.
Status DeleteVTagMappingGroup(Session& s, std::string_view user_id, std::string_view account_id,
                              std::string_view key_id, std::string_view value_id);
Status DeleteVTagMappingGroupWithId(NurvDB& db, std::string_view user_id, std::string_view id);
Status UpdateVTagMappingGroupStatus(NurvDB& db, std::string_view id, std::string_view status);
Status UpdateVTagMappingGroupError(NurvDB& db, std::string_view id, std::string_view text);
Status UpdateVTagMappingGroupProcessed(NurvDB& db, std::string_view id, int64_t processed);

// ---- marks ----
enum class VTagMarkTable { kResource, kDim };
// Strips the key (any value when value_id is empty, else exactly key ->
// value) from the user's marks of one table, deleting marks left without a
// tag; runs on the given session, in a transaction of its own (nested there).
Status deleteVTagMark(Session& s, VTagMarkTable table, std::string_view user_id, std::string_view key_id,
                      std::string_view value_id);
Status DeleteVTagResourceMark(NurvDB& db, std::string_view user_id, std::string_view key_id,
                              std::string_view value_id);
Status DeleteVTagDimMark(NurvDB& db, std::string_view user_id, std::string_view key_id, std::string_view value_id);
// Removes from both mark tables the pair this group set (not the same pair
// set by another group), in one transaction.
Status UntagVTagMappingGroup(Session& s, std::string_view user_id, const VTagMappingGroup& g);

// Value ids and resource names at equal positions.
struct VTagValNRNFilters {
  std::vector<std::string> ValueIds;
  std::vector<std::string> Nrns;
};
Result<VTagValNRNFilters> ListVTagValNRNFilters(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                                std::string_view key_id);
struct NrnsWithVTag {
  std::vector<std::string> Nrns;
  std::map<std::string, VTag> ByNrn;
};
// An empty list of value names means any value of the key; a list of which
// no name is a value of the key selects nothing.
Result<NrnsWithVTag> ListNrnWithVTagValuesWithName(NurvDB& db, std::string_view user_id,
                                                   std::string_view account_id, std::string_view key_name,
                                                   const std::vector<std::string>& value_names);
Result<std::map<std::string, std::string>> VTagDimMarkValues(NurvDB& db, std::string_view user_id,
                                                             std::string_view account_id, std::string_view key_id);

// "bad unit %s" / "bad resource %s" with the first bad id.
Status CheckVTagUnits(const Account& account, const std::vector<std::string>& ids,
                      const std::vector<VTagPickedUnit>& units);
// The failure of ResolveVTagDimUnits: "unknown vtag unit: <id>" over the
// shared sentinel; test with IsVTagUnitUnknown (base_tables.h).
Error ErrVTagUnitUnknown(std::string_view id);
Result<std::vector<VTagPickedUnit>> ResolveVTagDimUnits(NurvDB& db, const ReqMeta& meta, const Account& account,
                                                        const std::vector<std::string>& ids,
                                                        const std::vector<VTagPickedUnit>& units);
// Tags the ids directly (dim mode when units are given, else resource mode),
// in chunks of 1000; each chunk is merged into the stored marks inside the
// database, so concurrent taggers of one mark lose nothing.
Status TagVTagUnitsInline(NurvDB& db, const ReqMeta& meta, const Account& account, std::string_view key_id,
                          std::string_view value_id, std::string_view group_id, const std::vector<std::string>& ids,
                          const std::vector<VTagPickedUnit>& units);
// The number of ids of the group's explicit list, filled from its marks
// when it has none.
Result<int64_t> MaterializeVTagMappingGroup(NurvDB& db, VTagMappingGroup& g);

// Chunk size of id lists in reads and writes of marks.
inline constexpr size_t kVTagChunk = 1000;

}  // namespace nurv::base
