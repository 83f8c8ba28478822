// The evaluated view of one month's mapping: the stored mapping with account
// names, bill presence per group and row, unit names and coverage means.
// One provider call per account of the month.
//
// Thread safety: runs on the caller's thread; the view belongs to the caller.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/alloc/mapping_views.h"
#include "error/error.h"

namespace nurv::base {

class NurvDB;
class RbacSharedAccountManager;
struct ReqMeta;

// Trims `mapping` in place, then builds its view for the domain's units.
// Accounts that no longer exist, and own-account mappings (no grant) of
// accounts the caller does not own, are left out. A grant that does not
// check out ends the build with its error; a provider that fails or is not
// registered leaves the account without bill groups.
Result<MonthlyMappingExt> ToExt(MonthlyMapping& mapping, const ReqMeta& meta, RbacSharedAccountManager* shared,
                                NurvDB& db, const std::map<std::string, Unit>& units, std::string_view ruleset_id);

}  // namespace nurv::base
