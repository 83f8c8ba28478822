// Resource bills: the bill of one billed resource (named by its NRN) for one
// period, its summary over a queried period, light rows for allocation lists,
// and the requests and responses of the resource-bill routes that carry
// behaviour.
//
// Charge items are held by reference (charge_item.h). Order invoices are
// converted with a bill; their payments keep their value.
//
// Thread safety: none; records live for one request or job step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/contract/bill_response.h"
#include "base/contract/charge_item.h"
#include "base/core/req_meta.h"
#include "base/db/orm/scope.h"
#include "base/model/abill.h"
#include "base/model/includes.h"
#include "base/model/overview.h"
#include "base/resource/metrics.h"
#include "common/time_period.h"

namespace nurv::base {

struct RBill {
  std::string BillingObjectKind;
  std::vector<std::string> SourceResourceIDs;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string NRN;
  std::string ResourceId;
  std::string Alias;
  std::string Location;
  std::string RegionCode;
  std::string RegionName;
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  std::string ChargeType;
  std::vector<Tag> Tags;
  base::Bill Bill;
  ChargeItemList ChargeItems;
  std::vector<OrderByType> OrderList;
  static void Describe(common::RecordBuilder<RBill>& b);

  void ApplyExchange(std::string_view to_currency, double rate, double last_rate);
  void SortItemByInvoiceDesc() { SortByInvoiceDesc(ChargeItems); }
};

RBill NewRBill(std::string_view granularity, std::string_view timestamp, std::string_view currency);

using RBillRef = Ref<RBill>;

struct RBillList : std::vector<RBillRef> {
  using std::vector<RBillRef>::vector;
  std::map<std::string, RBillList> GroupByTs() const;
  RBillList GetByTimestamp(std::string_view ts) const;
};

struct RBillSummary {
  std::string BillingObjectKind;
  std::vector<std::string> SourceResourceIDs;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string NRN;
  std::string ResourceId;
  std::string Alias;
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  std::string Location;
  std::string RegionCode;
  std::string RegionName;
  std::string ChargeType;
  base::Bill Bill;
  ChargeItemList ChargeItems;
  ABillGroupRowDimList DimList;
  std::string DimListId;
  double Coverage = 0;
  static void Describe(common::RecordBuilder<RBillSummary>& b);

  void ApplyPreviousSummary(const RBillSummary* prev);
  void ApplyCoverage(double coverage);
  void ApplyExchange(std::string_view to_currency, double rate, double last_rate);
  double InvoiceAbnormalAbs() const;
  double InvoiceAbnormalPctAbs() const;
  double PaymentAbnormalAbs() const;
  double PaymentAbnormalPctAbs() const;
  double DiscountRate() const;
  BillOverviewPeriod ToBillOverviewPeriod() const;
};

struct RBillSummaryList {
  std::vector<RBillSummary> Summaries;
  int64_t TotalCount = 0;
  GroupDimList DimList;
};

struct RBillSimple {
  std::string BillingObjectKind;
  std::vector<std::string> SourceResourceIDs;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string NRN;
  std::string ResourceId;
  std::string Alias;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  std::string Timestamp;
  std::string Granularity;
  std::string ServiceCode;
  std::string ServiceName;
  std::string Location;
  std::string RegionCode;
  std::string RegionName;
  std::string ChargeType;
  std::string Currency;
  double Payment = 0;
  std::string GroupKey;
  std::string GroupCode;
  std::string GroupName;
  std::vector<Tag> Tags;
  std::string UnitId;
  std::string UnitName;
  static void Describe(common::RecordBuilder<RBillSimple>& b);
};

struct RBillSimpleList {
  std::vector<RBillSimple> List;
  std::vector<std::string> AllNrns;
  int64_t TotalCount = 0;
  int64_t AssignedCount = 0;
  std::map<std::string, int64_t> UnitCounts;
};

struct RBillRangeAmount {
  std::string ServiceCode;
  std::string ResourceId;
  std::string NRN;
  std::string Timestamp;
  std::string Currency;
  double Amount = 0;
  ABillGroupRowDimList DimList;
};

// ---- Requests ---------------------------------------------------------------

struct ListRBillSummaryReq {
  std::string Timestamp;
  std::string Granularity;
  base::Includes Includes;
  DbScope Scope;
  std::string ToCurrency;
  std::vector<std::string> ExcludeNrnList;
  std::vector<ABillGroupRowDimList> AllocatedDimCombos;  // not on the wire
  static void Describe(common::RecordBuilder<ListRBillSummaryReq>& b);

  common::TimePeriod GetTimePeriod() const { return {Timestamp, Timestamp}; }
  bool UseTagBill() const { return Includes.Tag.has_value(); }
  bool UseVTagBill() const;
  std::pair<std::string, std::vector<std::string>> GetVTagKeyAndValues() const;
  Status WithRbacMeta(const ReqMeta& meta);
};

struct ListRBillRangeSummaryReq {
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  std::string ToCurrency;
  int64_t Limit = 0;
  std::vector<std::string> AllowedNrns;  // not on the wire
  bool SummaryOnly = false;
  bool SkipTotal = false;
  std::string SortBy;
  std::optional<common::TimePeriod> ComparisonPeriod;
  // Not on the wire; set by the bill query service.
  std::vector<std::string> ExcludedNrns;
  std::vector<ABillGroupRowDimList> IncludedDimCombos;
  std::vector<ABillGroupRowDimList> ExcludedDimCombos;
  bool MatchesNoResource = false;
  static void Describe(common::RecordBuilder<ListRBillRangeSummaryReq>& b);

  std::pair<std::string, std::vector<std::string>> GetVTagKeyAndValues() const;
  Status WithRbacMeta(const ReqMeta& meta);
};

struct RBillSimpleIncludes {
  std::vector<Dimension> Dimensions;
  std::optional<Tags> Tag;
  static void Describe(common::RecordBuilder<RBillSimpleIncludes>& b);
};

struct ListRBillSimpleReq {
  std::string DomainId;
  std::string RulesetId;
  std::string UnitId;
  std::string AccountId;     // not on the wire: the path
  std::string RbacAccessId;  // not on the wire: X-Rbac-Access-ID
  std::string Timestamp;
  std::string Granularity;
  std::string MappingMonth;
  RBillSimpleIncludes Includes;
  DbScope Scope;
  std::string ToCurrency;
  bool SkipTag = false;
  static void Describe(common::RecordBuilder<ListRBillSimpleReq>& b);

  common::TimePeriod GetTimePeriod() const { return {Timestamp, Timestamp}; }
  bool UseTagBill() const { return Includes.Tag.has_value(); }
  std::string MappingTs() const { return MappingMonth.empty() ? Timestamp : MappingMonth; }
  Status WithRbacMeta(const ReqMeta& meta);
};

// ---- Responses -------------------------------------------------------------

struct ListRBillSummaryData {
  std::vector<RBillSummary> Summaries;
  int64_t Total = 0;
  GroupDimList DimList;
  static void Describe(common::RecordBuilder<ListRBillSummaryData>& b);
};

struct ListRBillSummaryResp {
  int64_t Code = 0;
  ListRBillSummaryData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListRBillSummaryResp>& b);

  // By InvoiceAbnormalAbs, largest first; ties by ResourceId ascending.
  void SortByAbnormalDesc();
};

struct RBillHistoryChartPlane {
  std::vector<GroupMetrics> History;
  static void Describe(common::RecordBuilder<RBillHistoryChartPlane>& b);
};

struct RBillListPlane {
  RBillList History;
  static void Describe(common::RecordBuilder<RBillListPlane>& b);
};

struct GetRBillHistoryData {
  RBillHistoryChartPlane ChartPlane;
  RBillListPlane DataPlane;
  static void Describe(common::RecordBuilder<GetRBillHistoryData>& b);
};

struct GetRBillHistoryResp {
  int64_t Code = 0;
  GetRBillHistoryData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<GetRBillHistoryResp>& b);

  // Builds the chart (one series per charge-item name over every period) and
  // orders the bills, newest first, and their items by invoice.
  void Finish(std::string_view granularity);
};

struct ListRBillsPlane {
  RBillList List;
  static void Describe(common::RecordBuilder<ListRBillsPlane>& b);
};

struct ListRBillsData {
  ListRBillsPlane DataPlane;
  static void Describe(common::RecordBuilder<ListRBillsData>& b);
};

struct ListRBillsResp {
  int64_t Code = 0;
  ListRBillsData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListRBillsResp>& b);

  void Finish();
};

}  // namespace nurv::base

NURV_LIST_CODEC(nurv::base::RBillList);
