// The bodies of the bill routes over units, domains and all of a user's
// accounts: requests with their defaults, and the answers of the
// all-account bill routes with their finishing steps. "Internal" fields are
// set from the path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/alloc/ubill.h"
#include "base/contract/api_envelope.h"
#include "base/contract/export_api.h"
#include "base/contract/ubill_usage.h"
#include "base/contract/usage_v2.h"
#include "base/db/orm/scope.h"
#include "base/model/pbill.h"
#include "base/model/sankey.h"
#include "base/resource/metrics.h"
#include "common/record.h"
#include "common/time_period.h"
#include "common/zoned_time.h"

namespace nurv::base {

// Which accounts an all-account bill covers.
struct PBillOption {
  bool UserShareOnly = false;
  base::TeamShareOnly TeamShareOnly;
  static void Describe(common::RecordBuilder<PBillOption>& b);
};

struct ListUBillReq {
  std::string RulesetId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  common::TimePeriod TimePeriod;
  std::string Granularity;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<ListUBillReq>& b);
};

struct ListDBillReq {
  std::string RulesetId;
  std::string DomainId;  // internal
  common::TimePeriod TimePeriod;
  std::string Granularity;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<ListDBillReq>& b);
};

struct GetDBillAsExcelReq {
  std::string Month;
  std::string RulesetId;
  std::string ToCurrency;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  static void Describe(common::RecordBuilder<GetDBillAsExcelReq>& b);
};

struct ListUBillRBillSummaryReq {
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  std::string AccountId;
  std::string GroupKey;
  std::string Timestamp;
  std::string Granularity;
  base::DbScope Scope;
  std::string ToCurrency;
  bool IterateAll = false;
  std::vector<std::string> ResourceNrns;
  static void Describe(common::RecordBuilder<ListUBillRBillSummaryReq>& b);
};

struct GetUBillUsageAllReq {
  std::string Timestamp;
  std::string Granularity;
  std::string RulesetId;
  std::string ToCurrency;
  std::string RbacAccessId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  bool IterateAll = false;
  bool Limit = false;
  static void Describe(common::RecordBuilder<GetUBillUsageAllReq>& b);
};

struct GetUBillUsageReq {
  std::string Timestamp;
  std::string Granularity;
  std::string RulesetId;
  std::string ToCurrency;
  std::string GroupKey;
  std::string ChargeType;
  std::string RbacAccessId;
  std::string AccountId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  bool IterateAll = false;
  static void Describe(common::RecordBuilder<GetUBillUsageReq>& b);
};

struct GetUBillAccountGroupRowReq {
  std::string Timestamp;
  std::string Granularity;
  std::string RulesetId;
  std::string ToCurrency;
  std::string RbacAccessId;
  std::string AccountId;
  std::string MountPointId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  static void Describe(common::RecordBuilder<GetUBillAccountGroupRowReq>& b);
};

struct GetPBillSankeyReq {
  std::string Granularity;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<GetPBillSankeyReq>& b);
};

struct GetUBillReq {
  std::string Month;
  std::string RulesetId;
  std::string ToCurrency;
  std::string RbacAccessId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  static void Describe(common::RecordBuilder<GetUBillReq>& b);
};

struct ListUBillUsageReq {
  common::TimePeriod TimePeriod;
  std::string Granularity;
  std::string RulesetId;
  std::string ToCurrency;
  std::string GroupKey;
  std::string ChargeType;
  std::string RbacAccessId;
  std::string AccountId;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  bool IterateAll = false;
  static void Describe(common::RecordBuilder<ListUBillUsageReq>& b);
};

struct ListProvUsageReq {
  std::string Month;
  std::string ToCurrency;
  std::string GroupBy;
  bool HasLimit = false;
  base::PBillOption Option;
  static void Describe(common::RecordBuilder<ListProvUsageReq>& b);
};

struct ListAiUsageAggReq {
  std::string Granularity;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  std::string AccountId;
  bool HasLimit = false;
  base::PBillOption Option;
  static void Describe(common::RecordBuilder<ListAiUsageAggReq>& b);
};

struct PBillAccountUsage {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  base::UsageByGroupList ByGroup;
  static void Describe(common::RecordBuilder<PBillAccountUsage>& b);
};

struct PBillUsage {
  std::string Granularity;
  std::string Timestamp;
  std::string Currency;
  std::vector<base::PBillAccountUsage> Accounts;
  static void Describe(common::RecordBuilder<PBillUsage>& b);
};

struct UBillUsageAllDataPlane {
  std::string DomainId;
  std::string DomainName;
  std::string UnitId;
  std::string UnitName;
  base::UBillUsage Usage;
  static void Describe(common::RecordBuilder<UBillUsageAllDataPlane>& b);
};

struct UsageDataPlane {
  base::UBillUsage Usage;
  static void Describe(common::RecordBuilder<UsageDataPlane>& b);
};

struct UBillUsageAllData {
  base::UBillUsageAllDataPlane DataPlane;
  static void Describe(common::RecordBuilder<UBillUsageAllData>& b);
};

struct ProvUsageDataPlane {
  base::PBillUsage Usage;
  static void Describe(common::RecordBuilder<ProvUsageDataPlane>& b);
};

struct SunBurstChild {
  std::string Name;
  std::optional<double> Value;
  std::vector<base::SunBurstChild> Children;
  static void Describe(common::RecordBuilder<SunBurstChild>& b);
};

struct SunBurstChart {
  std::vector<base::SunBurstChild> Data;
  static void Describe(common::RecordBuilder<SunBurstChart>& b);
};

struct SunBurstDataPlane {
  base::SunBurstChart Sunburst;
  static void Describe(common::RecordBuilder<SunBurstDataPlane>& b);
};

struct SankeyDataPlane {
  base::SankeyChart Sankey;
  static void Describe(common::RecordBuilder<SankeyDataPlane>& b);
};

struct EmptyPlane {
  static void Describe(common::RecordBuilder<EmptyPlane>& b);
};

struct ProvBillsDataPlane {
  base::PBillList Bills;
  static void Describe(common::RecordBuilder<ProvBillsDataPlane>& b);
};

struct ProvBillDataPlane {
  std::shared_ptr<base::PBill> Bill;
  static void Describe(common::RecordBuilder<ProvBillDataPlane>& b);
};


using GetPBillSunBurstReq = GetPBillSankeyReq;
using GetUBillSankeyReq = ListUBillReq;
using PBillRef = std::shared_ptr<PBill>;

// The all-account bills of a time range (POST /prov/bills).
struct ListProvBillReq {
  std::string Granularity;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  std::vector<std::string> Filters;
  std::vector<std::string> AccountIds;
  std::string GroupBy;
  PBillOption Option;  // its keys at the top level
  static void Describe(common::RecordBuilder<ListProvBillReq>& b);
};

// The all-account bill of one month (POST /prov/bill); also readable as YAML.
struct GetProvBillReq {
  std::string Month;
  std::string ToCurrency;
  std::string GroupBy;
  PBillOption Option;
  static void Describe(common::RecordBuilder<GetProvBillReq>& b);
};

// A monthly granularity and the last three months to today when not given.
void Normalise(ListUBillReq& req, const common::ZonedTime& now);
void Normalise(ListDBillReq& req, const common::ZonedTime& now);
// The current month when none is given.
void Normalise(GetDBillAsExcelReq& req, const common::ZonedTime& now);
// The one period of the request, as start and end.
common::TimePeriod GetTimePeriod(const ListUBillRBillSummaryReq& req);

struct UBillsDataPlane {
  UBillList Bills;
  static void Describe(common::RecordBuilder<UBillsDataPlane>& b);
};

struct UBillsData {
  EmptyPlane ChartPlane;
  UBillsDataPlane DataPlane;
  EmptyPlane BotPlane;
  static void Describe(common::RecordBuilder<UBillsData>& b);
};

// The bills of one unit over a time range.
struct ListUBillResp : Envelope<UBillsData> {
  static void Describe(common::RecordBuilder<ListUBillResp>& b);
  // Bills newest first; every account share loses the groups and rows that
  // are zero at 6 places. Nothing is rounded.
  void Finish(UBillList bills);
  // "unitId", "unitName", "rulesetName", "rulesetId", "currency",
  // "granularity" of the newest bill and "timePeriod" ("<oldest> ~ <newest>");
  // all empty without bills.
  std::map<std::string, std::string> ExtractDomainMeta() const;
};

struct DBillsChartPlane {
  std::vector<GroupMetrics> History;
  static void Describe(common::RecordBuilder<DBillsChartPlane>& b);
};

struct DBillsBotPlane {
  std::vector<std::string> Summaries;
  static void Describe(common::RecordBuilder<DBillsBotPlane>& b);
};

struct DBillsData {
  DBillsChartPlane ChartPlane;
  UBillsDataPlane DataPlane;
  DBillsBotPlane BotPlane;
  static void Describe(common::RecordBuilder<DBillsData>& b);
};

// The bills of a whole domain (its root unit) over a time range, with a
// chart of every account.
struct ListDBillResp : Envelope<DBillsData> {
  static void Describe(common::RecordBuilder<ListDBillResp>& b);
  // Bills newest first, and the chart: one series per account ("<name>@<type
  // in Chinese>", its current invoice per period) and "Estimation" last (the
  // estimated invoices summed over accounts), every series on every period
  // of the bills, 0 where it has none, oldest first. The summaries are left
  // to the caller.
  void Finish(UBillList bills);
  // "domainId", "domainName", "currency", "granularity" and "timePeriod";
  // all empty without bills.
  std::map<std::string, std::string> ExtractDomainMeta() const;
};

struct ProvBillsData {
  EmptyPlane ChartPlane;
  ProvBillsDataPlane DataPlane;
  EmptyPlane BotPlane;
  static void Describe(common::RecordBuilder<ProvBillsData>& b);
};

struct ListProvBillResp : Envelope<ProvBillsData> {
  static void Describe(common::RecordBuilder<ListProvBillResp>& b);
  // Bills newest first; each bill's accounts by current invoice, largest first.
  void Finish(PBillList bills);
  // "currency", "granularity" and "timePeriod" ("<oldest> ~ <newest>") of the
  // bills; all empty without bills.
  std::map<std::string, std::string> ExtractDomainMeta() const;
};

struct ProvBillData {
  EmptyPlane ChartPlane;
  ProvBillDataPlane DataPlane;
  EmptyPlane BotPlane;
  static void Describe(common::RecordBuilder<ProvBillData>& b);
};

struct GetUBillUsageAllResp : Envelope<UBillUsageAllData> {
  static void Describe(common::RecordBuilder<GetUBillUsageAllResp>& b);
  // "currency" and "granularity" of the first usage group's bill and
  // "timePeriod" ("<ts> ~ <ts>" of the usage); all empty without groups.
  std::map<std::string, std::string> ExtractAccountMeta() const;
};

struct GetProvBillResp : Envelope<ProvBillData> {
  static void Describe(common::RecordBuilder<GetProvBillResp>& b);
  // The bill with its accounts by current payment, largest first.
  void Finish(PBillRef bill);
};

struct GetUBillSankeyData {
  base::SankeyDataPlane DataPlane;
  static void Describe(common::RecordBuilder<GetUBillSankeyData>& b);
};

struct GetPBillSunBurstData {
  base::SunBurstDataPlane DataPlane;
  static void Describe(common::RecordBuilder<GetPBillSunBurstData>& b);
};

struct GetUBillUsageData {
  base::UsageDataPlane DataPlane;
  static void Describe(common::RecordBuilder<GetUBillUsageData>& b);
};

struct ListProvUsageData {
  base::ProvUsageDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListProvUsageData>& b);
};


using GetUBillSankeyResp = Envelope<GetUBillSankeyData>;
using GetPBillSankeyResp = GetUBillSankeyResp;
using GetPBillSunBurstResp = Envelope<GetPBillSunBurstData>;
using GetUBillUsageResp = Envelope<GetUBillUsageData>;
using ListProvUsageResp = Envelope<ListProvUsageData>;

}  // namespace nurv::base
