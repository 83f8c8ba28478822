// The request records of the account-bill routes and the small questions
// provider adapters ask of them: which period to read, which months or days,
// whether a tag or virtual-tag bill is wanted, which resource names.
//
// Group-by words: "total" (no grouping), a dimension name of the provider,
// "tag::<key>" and "vtag::<key id>". Fields marked internal are not on the
// wire; the routes and services set them.
//
// Requests belong to one request or job and are edited in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/model/abill_list.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::base {

struct Account;

// The part of a bill query that the list and Sankey requests share.
struct ABillQuery {
  std::string Granularity;  // "monthly" or "daily"
  std::string GroupBy;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ABillQuery>& b);

  // The filter has a dimension (with or without values) or a tag filter.
  bool HasCondition() const;
  // The first dimension named `key` holds `value`.
  bool HasDim(std::string_view key, std::string_view value) const;
  // Tag bills are needed: a tag filter, or a "tag::" group-by.
  bool UseTagBill() const;
  bool HasTagFilter() const;
  // The tag filter's key, else the key of a "tag::" group-by, else "".
  std::string GetTagKey() const;
  // The group-by or a dimension key names a virtual tag.
  bool WithVTag() const;
  // The virtual-tag key (the last "vtag::" dimension's, else the group-by's)
  // and the values of all "vtag::" dimensions.
  std::pair<std::string, std::vector<std::string>> GetVTagKeyAndValues() const;
  // Narrows the filter by the caller's access grant (Includes::WithRbacMeta).
  Status WithRbacMeta(const ReqMeta& meta);
};

// The operations of ABillQuery on a request that holds one as `Query`.
template <class Req>
struct ABillQueryOps {
  bool HasCondition() const { return q().HasCondition(); }
  bool HasDim(std::string_view key, std::string_view value) const { return q().HasDim(key, value); }
  bool UseTagBill() const { return q().UseTagBill(); }
  bool HasTagFilter() const { return q().HasTagFilter(); }
  std::string GetTagKey() const { return q().GetTagKey(); }
  bool WithVTag() const { return q().WithVTag(); }
  std::pair<std::string, std::vector<std::string>> GetVTagKeyAndValues() const { return q().GetVTagKeyAndValues(); }
  Status WithRbacMeta(const ReqMeta& meta) { return static_cast<Req&>(*this).Query.WithRbacMeta(meta); }

 private:
  const ABillQuery& q() const { return static_cast<const Req&>(*this).Query; }
};

// The request of account bills (POST .../account/:accountId/bills).
struct ListABillReq : ABillQueryOps<ListABillReq> {
  // Internal: a wider history window (days) wanted for forecasts.
  std::string ForecastHistoryStart;
  std::string ForecastHistoryEnd;
  bool SkipDailyForecast = false;  // internal
  bool ForecastRawAmounts = false;  // internal
  ABillQuery Query;
  bool SkipOverride = false;  // internal: stored payment overrides are not applied
  std::string ToCurrency;     // empty for no conversion
  bool SkipRows = false;      // answer groups without their rows
  static void Describe(common::RecordBuilder<ListABillReq>& b);

  // The period an adapter reads: three months back to today when an end is
  // missing; else one month (monthly) or one day (daily) more at the start,
  // widened to the forecast-history window.
  common::TimePeriod GetTimePeriod() const;
  common::TimePeriod GetTimePeriod(const common::ZonedTime& now) const;
  // That period and its months (monthly) or days.
  std::pair<common::TimePeriod, std::vector<std::string>> ListTs() const;
  // A dimension "nrn" has a value.
  bool WithNrn() const;
  // Daily requests over more than one day answer without rows.
  void ShouldSkipRows();
  // What finishing the bill list reads of the request.
  ABillListRequest ToListRequest() const;
};

// Finishes the bills an adapter read for a list request (the steps of
// FinishABillList).
ABillList FinishWithListABillReq(ABillList list, const Account& account, const ListABillReq& req,
                                 const ABillFunc& dis_f);

// The Sankey request (POST .../account/:accountId/bills/sankey).
struct GetABillSankeyReq : ABillQueryOps<GetABillSankeyReq> {
  std::string BillType;  // left out when empty; the metric of tag Sankey charts
  ABillQuery Query;
  bool SkipOverride = false;  // internal
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<GetABillSankeyReq>& b);

  // The period as sent, or the current month so far.
  common::TimePeriod GetTimePeriod() const;
  common::TimePeriod GetTimePeriod(const common::ZonedTime& now) const;
  std::pair<common::TimePeriod, std::vector<std::string>> ListTs() const;
};

// One month's bill (POST .../account/:accountId/bill).
struct GetABillReq {
  std::string Month;  // YYYY-MM
  std::string GroupBy;
  base::Includes Includes;
  bool SkipOverride = false;  // internal
  std::string ToCurrency;
  bool SkipRows = false;
  static void Describe(common::RecordBuilder<GetABillReq>& b);
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};

// The bill dimensions of an account (POST .../account/:accountId/bill/dims).
struct ListABillDimsReq {
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ListABillDimsReq>& b);
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};

// What the bill-dimension route asks an adapter for.
struct GetABillGroupDimReq {
  std::string AccountId;
  base::Includes Includes;
  common::TimePeriod TimePeriod;
  std::vector<std::string> ExcludeNrns;  // internal: resource names left out
  static void Describe(common::RecordBuilder<GetABillGroupDimReq>& b);

  bool WithNrn() const;
  // Only a tag filter asks for tag bills here.
  bool UseTagBill() const;
  bool HasCondition() const;
  // The period as sent, or the last 120 months up to today.
  common::TimePeriod GetTimePeriod() const;
  common::TimePeriod GetTimePeriod(const common::ZonedTime& now) const;
  // Without a tag filter every resource is included; otherwise the first tag
  // of the filter's key decides.
  bool ShouldIncludeTag(const std::vector<Tag>& tags) const;
};

struct ListBillGroupKeysReq {
  std::string GroupBy;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ListBillGroupKeysReq>& b);
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};

struct ListBillTagKeysReq {
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ListBillTagKeysReq>& b);
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};

struct ABillGroupDimByMonthReq {
  std::string Month;
  std::string GroupBy;
  static void Describe(common::RecordBuilder<ABillGroupDimByMonthReq>& b);
};

struct GetABillGroupDimByMonthReq {
  std::vector<ABillGroupDimByMonthReq> ByMonth;  // JSON key "ByMonth"
  base::Includes Includes;
  static void Describe(common::RecordBuilder<GetABillGroupDimByMonthReq>& b);
  // The months, newest first, followed by the month before the oldest.
  std::vector<std::string> MonthList() const;
};

struct SubscriptionCalendarReq {
  std::string SortBy;  // "payment", "invoice" or empty
  std::string Mode;    // "summary", "resources", "estimate" or empty
  std::string Date;    // YYYY-MM-DD
  int64_t Page = 0;
  int64_t PageSize = 0;
  std::string Start;
  std::string End;
  base::Includes Includes;
  std::string GroupBy;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<SubscriptionCalendarReq>& b);

  // The checks every calendar runs first: dates YYYY-MM-DD, a range of 1 to
  // 93 days, a known mode and sort, and for "resources" and "estimate" a
  // date inside the range and a page size of at most 100. Plain errors.
  Status Validate() const;
};

}  // namespace nurv::base
