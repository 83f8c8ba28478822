// Virtual-tag lookups and views: keys and values by id, mapping groups as the
// API lists them, the coverage of a key over an account's resources, and the
// in-memory search, sort and paging of the resource list.
//
// Plain functions over values owned by one request; only
// GetVTagCoverageResource reads the databases.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/alloc/vtag.h"
#include "base/contract/provider_results.h"
#include "base/contract/vtag_api.h"
#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "error/error.h"

namespace nurv::base {

struct ReqMeta;

bool HasValue(const VTags& tags, std::string_view value_id);
std::map<std::string, VTagValue> ValueAsMap(const VTags& tags);
// Key id -> value id -> tag; a later key replaces an earlier one whole.
std::map<std::string, std::map<std::string, VTag>> AsMap(const VTagsList& list);
const VTag* GetVTag(const std::vector<VTag>& list, std::string_view key_id, std::string_view value_id);
std::map<std::string, VTagMappingGroup> AsMap(const std::vector<VTagMappingGroup>& list);
std::map<std::string, VTagResourceMark> AsMap(const std::vector<VTagResourceMark>& list);
std::map<std::string, VTagDimMark> AsMap(const std::vector<VTagDimMark>& list);

// The group's view; none when its key or value is not in `keys`.
std::optional<VTagMappingGroupExt> ToExt(const VTagMappingGroup& group, const Account& account,
                                         const VTagsList& keys);
std::vector<VTagMappingGroupExt> ToExt(const std::vector<VTagMappingGroup>& groups, const Account& account,
                                       const VTagsList& keys);

// One input row of a coverage: a resource name or dimension-list id.
struct VTagCoverageRow {
  std::string Id;
  std::string Month;
  double Amount = 0;
  static void Describe(common::RecordBuilder<VTagCoverageRow>& b);
};

// Plain sums in row order; with `by_month` one entry per month, ascending.
VTagCoverage SumVTagCoverage(const std::vector<VTagCoverageRow>& rows, const std::unordered_set<std::string>& assigned,
                             bool by_month);
// The coverage of the request's key over the account's resources: the marks
// from the main database, the monthly amounts from the provider's resource
// bills (`bill_table`'s table, `payment` the paid amount of a row). Database
// errors come back as they are.
Result<VTagCoverage> GetVTagCoverageResource(const ReqMeta& meta, const Account& account,
                                             const GetVTagCoverageReq& req, Session& main, Session& bills,
                                             const common::RecordDesc& bill_table, SqlLiteral payment);

// The page of the list the request's search, sort and paginator select, and
// the number of entries the search matched.
std::pair<VTagResourceList, int64_t> SearchSortPage(const VTagResourceList& list, const ListVTagResourceRawReq& req);
// The group-by names whose key is the same in every entry.
std::vector<std::string> SameDims(const VTagResourceList& list);

}  // namespace nurv::base
