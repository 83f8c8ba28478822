// Read-only renderings of account bills for consumers that want fewer
// fields: the overview (a header with scope and summary figures, then per
// period the figures and a table of the groups, optionally cut to the three
// largest) and the slim view (amounts and a discount-rate text per group).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/model/abill_list.h"
#include "base/model/amount.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

struct BillOverviewMeta {
  std::string ScopeMode;
  std::string ScopeType;
  std::string ScopeId;
  std::string ScopeName;
  std::string Currency;
  std::string Granularity;
  common::TimePeriod TimePeriod;
  std::string GroupBy;
  static void Describe(common::RecordBuilder<BillOverviewMeta>& b);
};

// The groups of a period as a table; cells are JSON values (texts and
// numbers).
struct BillGroupsAI {
  std::vector<std::string> GroupColumns;
  std::vector<std::vector<common::RawJson>> GroupRows;
  int64_t GroupTotalCount = 0;
  bool GroupTruncated = false;  // rows were left out
  static void Describe(common::RecordBuilder<BillGroupsAI>& b);
};

struct BillOverviewPeriod {
  std::string Timestamp;
  BillAI Figures;
  BillGroupsAI Groups;
  static void Describe(common::RecordBuilder<BillOverviewPeriod>& b);
};

struct BillOverview {
  BillOverviewMeta Meta;
  double PriceSummary = 0;
  double InvoiceSummary = 0;
  double CouponSummary = 0;
  double PaymentSummary = 0;
  double DiscountRate = 0;
  std::vector<BillOverviewPeriod> Periods;
  static void Describe(common::RecordBuilder<BillOverview>& b);
};

// How many groups the top overviews keep.
inline constexpr size_t kOverviewTopK = 3;

BillOverviewPeriod ToBillOverviewPeriod(const ABill& bill);
// The three largest groups by current payment (the groups are sorted in
// place).
BillOverviewPeriod ToBillOverviewPeriodTopK(ABill& bill);
// The three largest groups by the change of payment against the previous
// period (sorted in place).
BillOverviewPeriod ToBillOverviewPeriodTopKVariant(ABill& bill);

BillOverview ToBillOverview(const ABillList& list);
BillOverview ToBillOverviewTopK(ABillList& list);
BillOverview ToBillOverviewTopKVariant(ABillList& list);

struct ABillGroupSlim {
  std::string GroupKey;  // the group's key alone
  BillSlim Slim;
  static void Describe(common::RecordBuilder<ABillGroupSlim>& b);
};

struct ABillSlim {
  BillSlim Slim;
  std::vector<ABillGroupSlim> BillByGroups;
  static void Describe(common::RecordBuilder<ABillSlim>& b);
};

struct ABillSlimMeta {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string Granularity;
  std::string Timestamp;
  std::string Currency;
  std::string GroupBy;
  static void Describe(common::RecordBuilder<ABillSlimMeta>& b);
};

struct ABillSlimList {
  ABillSlimMeta BillMeta;
  std::vector<ABillSlim> BillList;
  static void Describe(common::RecordBuilder<ABillSlimList>& b);
};

ABillGroupSlim ToSlim(const ABillGroup& group);
// Groups left out when the bill is grouped by "total".
ABillSlim ToSlim(const ABill& bill);
ABillSlimList ToSlim(const ABillList& list);

}  // namespace nurv::base
