// The costliest resources of an account over a period of whole days.
//
// List reads monthly rows for every calendar month lying wholly inside the
// period that has monthly rows, and daily rows for every other day; sums the
// payment (or invoice) per resource in SQL, ranks the resources, and loads
// full rows for the top N only. A provider adapter describes its table and
// its own rules (dimension filters, discounts, exchange rates, row loading)
// in a Source, built per request.
//
// Filters never widen: a dimension filter or combination the adapter cannot
// express makes the request match nothing.
//
// Thread safety: a Source belongs to one request.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/alloc/vtag.h"
#include "base/contract/rbill.h"
#include "base/core/req_meta.h"
#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "error/error.h"

namespace nurv::rbill {

// The adapter's SQL conditions for dimension filters; nullopt when it cannot
// express one of them (which then matches nothing).
using DimensionConds = std::optional<std::vector<base::Sql>>;
using DimensionsFn = std::function<DimensionConds(const std::vector<base::Dimension>&)>;

// One loaded resource-bill row.
struct Row {
  std::string NRN;
  std::string Timestamp;
  std::string Currency;
  base::RBillSummary Summary;
};

// Called once per grouped amount of a resource.
using Accumulator = std::function<void(std::string_view nrn, std::string_view timestamp, std::string_view currency,
                                       double payment, double invoice)>;

struct Source {
  base::Session* DB = nullptr;  // the provider database
  std::string_view Table;       // from the registry entry (Config)
  base::SqlLiteral Payment = "0";
  base::SqlLiteral Invoice = "0";
  DimensionsFn Dimensions;
  std::function<Status(base::ListRBillRangeSummaryReq&)> Prepare;  // may be empty
  std::function<double(std::string_view ts, std::string_view currency, std::string_view metric)> Factor;
  std::function<void(base::RBillSummary&)> Apply;
  std::function<double(std::string_view ts, std::string_view currency)> Rate;
  // Runs the query (table, conditions and order set) on the adapter's rows.
  std::function<Result<std::vector<Row>>(const base::Query& q, bool with_charge_items)> Load;
  // Replaces the SQL sum of the ranking when set.
  std::function<Status(const base::Query& q, const Accumulator& add)> Stream;

  // The months ("YYYY-MM") wholly inside [start, end] with monthly rows of
  // the account, and the other days ("YYYY-MM-DD") with daily rows.
  Result<std::pair<std::vector<std::string>, std::vector<std::string>>> Buckets(std::string_view user,
                                                                                 std::string_view account,
                                                                                 std::string_view start,
                                                                                 std::string_view end) const;
  // The candidate timestamps of one granularity that have at least one row
  // of the account, in candidate order.
  Result<std::vector<std::string>> Dates(std::string_view user, std::string_view account,
                                         std::string_view granularity,
                                         const std::vector<std::string>& candidates) const;
};

struct ListResult {
  std::vector<base::RBillSummary> Summaries;
  int64_t Total = 0;
};

// The top resources of the account (the context's user, the account's id).
Result<ListResult> List(const Source& src, const base::ReqMeta& meta, const base::Account& account,
                        const base::ListRBillRangeSummaryReq& req);
Result<ListResult> List(const Source& src, std::string_view user, std::string_view account,
                        const base::ListRBillRangeSummaryReq& req);

// What an adapter hands to PrepareVTag.
struct VTagSource {
  std::string Mode;  // "resource", or the key marks bill dimensions
  std::function<Result<std::map<std::string, base::VTag>>()> Assigned;
  std::function<Result<std::map<std::string, std::string>>()> Values;
  std::function<Result<std::map<std::string, base::VTagDimMark>>()> Marks;
  DimensionsFn Dimensions;
};

// Turns the request's virtual-tag filter into resource-name or dimension
// filters.
Status PrepareVTag(base::ListRBillRangeSummaryReq& req, const VTagSource& src);

}  // namespace nurv::rbill
