// Storage of a ruleset's stored mappings: resource mappings (resource_mapping)
// and monthly mappings (monthly_mapping_v2).
//
// Every database failure is 1003 with the database's error as cause. Writes
// of many rows go in batches of 10, all in one transaction; of rows with the
// same id the last one is written.
//
// Thread safety: as NurvDB, any number of threads. EditResourceMapping
// orders concurrent edits of one mapping by a row lock.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/stored_mappings.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

using ResourceMappingFilters = std::map<std::string, ResourceMappingFilter>;

Status UpsertResourceMapping(NurvDB& db, ResourceMapping& rm);
Status UpsertResourceMappingBatch(NurvDB& db, std::vector<ResourceMapping>& rows);
// The row of the id after its month is resolved (resourceMappingId); none
// when there is no row.
Result<std::optional<ResourceMapping>> GetResourceMapping(NurvDB& db, std::string_view id);
Result<std::vector<ResourceMapping>> ListResourceMapping(NurvDB& db, std::string_view user_id,
                                                         std::string_view domain_id, std::string_view ruleset_id);
Result<std::vector<ResourceMapping>> ListResourceMappingAll(NurvDB& db, std::string_view user_id,
                                                            std::string_view domain_id);
// Reads the mapping of the prototype's identity under a row lock (creating
// it first when absent, so two first edits are both kept), lets `edit`
// change its filters and writes it back, in one transaction.
Status EditResourceMapping(NurvDB& db, const ResourceMapping& prototype,
                           const std::function<void(ResourceMappingFilters&)>& edit);
Status DeleteResourceMapping(NurvDB& db, std::string_view id);
Status ClearResourceMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id);
Status ClearResourceMappingWithDetail(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                      std::string_view ruleset_id);

Status UpsertMonthlyMapping(NurvDB& db, std::vector<MonthlyMappingV2>& rows);
// Rows of the ruleset except parked ones.
Result<std::vector<MonthlyMappingV2>> ListMonthlyMapping(NurvDB& db, std::string_view user_id,
                                                         std::string_view domain_id, std::string_view ruleset_id);
Result<bool> HasMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id);
Status DeleteMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                            std::string_view ruleset_id);
Status ClearMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id);

// The month key under which the resource mappings of a month are stored:
// "default" and "locked" as they are; a month with a locked row of its own
// reads its own copies, every other month "default".
Result<std::string> ResourceMappingMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                                         std::string_view ruleset_id, std::string_view ts);
// An id of exactly six "::" parts with its month part resolved as above;
// any other id unchanged.
Result<std::string> resourceMappingId(Session& s, std::string_view id);

}  // namespace nurv::base
