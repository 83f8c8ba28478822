#include "base/contract/bill_views_api.h"

#include <algorithm>

namespace nurv::base {

void PBillOption::Describe(common::RecordBuilder<PBillOption>& b) {
  NURV_FIELD(b, UserShareOnly, "userShareOnly");
  NURV_FIELD(b, TeamShareOnly, "teamShareOnly");
}

void ListUBillReq::Describe(common::RecordBuilder<ListUBillReq>& b) {
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void ListDBillReq::Describe(common::RecordBuilder<ListDBillReq>& b) {
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void GetDBillAsExcelReq::Describe(common::RecordBuilder<GetDBillAsExcelReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
}

void ListUBillRBillSummaryReq::Describe(common::RecordBuilder<ListUBillRBillSummaryReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Scope, "scope");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IterateAll, "iterateAll");
  NURV_FIELD(b, ResourceNrns, "resourceNrns").OmitEmpty();
}

void GetUBillUsageAllReq::Describe(common::RecordBuilder<GetUBillUsageAllReq>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
  NURV_FIELD(b, IterateAll, "iterateAll");
  NURV_FIELD(b, Limit, "limit");
}

void GetUBillUsageReq::Describe(common::RecordBuilder<GetUBillUsageReq>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
  NURV_FIELD(b, IterateAll, "iterateAll");
}

void GetUBillAccountGroupRowReq::Describe(common::RecordBuilder<GetUBillAccountGroupRowReq>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, MountPointId, "mountPointId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
}

void GetPBillSankeyReq::Describe(common::RecordBuilder<GetPBillSankeyReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void GetUBillReq::Describe(common::RecordBuilder<GetUBillReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
}

void ListUBillUsageReq::Describe(common::RecordBuilder<ListUBillUsageReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
  NURV_FIELD(b, IterateAll, "iterateAll");
}

void ListProvUsageReq::Describe(common::RecordBuilder<ListProvUsageReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, HasLimit, "hasLimit");
  NURV_EMBED(b, Option);
}

void ListAiUsageAggReq::Describe(common::RecordBuilder<ListAiUsageAggReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, HasLimit, "hasLimit");
  NURV_EMBED(b, Option);
}

void PBillAccountUsage::Describe(common::RecordBuilder<PBillAccountUsage>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, ByGroup, "byGroup");
}

void PBillUsage::Describe(common::RecordBuilder<PBillUsage>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Accounts, "accounts");
}

void UBillUsageAllDataPlane::Describe(common::RecordBuilder<UBillUsageAllDataPlane>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, Usage, "usage");
}

void UsageDataPlane::Describe(common::RecordBuilder<UsageDataPlane>& b) {
  NURV_FIELD(b, Usage, "usage");
}

void UBillUsageAllData::Describe(common::RecordBuilder<UBillUsageAllData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void ProvUsageDataPlane::Describe(common::RecordBuilder<ProvUsageDataPlane>& b) {
  NURV_FIELD(b, Usage, "usage");
}

void SunBurstChild::Describe(common::RecordBuilder<SunBurstChild>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Value, "value").OmitEmpty();
  NURV_FIELD(b, Children, "children").OmitEmpty();
}

void SunBurstChart::Describe(common::RecordBuilder<SunBurstChart>& b) {
  NURV_FIELD(b, Data, "data");
}

void SunBurstDataPlane::Describe(common::RecordBuilder<SunBurstDataPlane>& b) {
  NURV_FIELD(b, Sunburst, "sunburst");
}

void SankeyDataPlane::Describe(common::RecordBuilder<SankeyDataPlane>& b) {
  NURV_FIELD(b, Sankey, "sankey");
}

void EmptyPlane::Describe(common::RecordBuilder<EmptyPlane>& b) {
  (void)b;
}

void ProvBillsDataPlane::Describe(common::RecordBuilder<ProvBillsDataPlane>& b) {
  NURV_FIELD(b, Bills, "bills");
}

void ProvBillDataPlane::Describe(common::RecordBuilder<ProvBillDataPlane>& b) {
  NURV_FIELD(b, Bill, "bill");
}

void GetUBillSankeyData::Describe(common::RecordBuilder<GetUBillSankeyData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void GetPBillSunBurstData::Describe(common::RecordBuilder<GetPBillSunBurstData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void GetUBillUsageData::Describe(common::RecordBuilder<GetUBillUsageData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void ListProvUsageData::Describe(common::RecordBuilder<ListProvUsageData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void ListProvBillReq::Describe(common::RecordBuilder<ListProvBillReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, Filters, "filters");
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_EMBED(b, Option);
}

void GetProvBillReq::Describe(common::RecordBuilder<GetProvBillReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_EMBED(b, Option);
}

namespace {
template <class Req>
void NormalisePeriod(Req& req, const common::ZonedTime& now) {
  if (req.Granularity.empty()) req.Granularity = "monthly";
  if (req.TimePeriod.Start.empty() || req.TimePeriod.End.empty()) {
    req.TimePeriod = common::GetLastXMonthTimePeriod(now, 3);
  }
}

double Total(const OptAmount& a) { return Bill::TotalOf(a); }
}  // namespace

void Normalise(ListUBillReq& req, const common::ZonedTime& now) { NormalisePeriod(req, now); }
void Normalise(ListDBillReq& req, const common::ZonedTime& now) { NormalisePeriod(req, now); }

void Normalise(GetDBillAsExcelReq& req, const common::ZonedTime& now) {
  if (req.Month.empty()) req.Month = common::TimeToLayoutMonth(now);
}

common::TimePeriod GetTimePeriod(const ListUBillRBillSummaryReq& req) {
  return common::TimePeriod{req.Timestamp, req.Timestamp};
}

void ProvBillsData::Describe(common::RecordBuilder<ProvBillsData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
  NURV_FIELD(b, BotPlane, "botPlane");
}

void ListProvBillResp::Describe(common::RecordBuilder<ListProvBillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListProvBillResp::Finish(PBillList bills) {
  SortByTimestampDesc(bills);
  for (auto& p : bills) {
    std::sort(p->ABills.begin(), p->ABills.end(), [](const ABill& x, const ABill& y) {
      return Total(x.Bill.Invoice.Curr) > Total(y.Bill.Invoice.Curr);
    });
  }
  Data.DataPlane.Bills = std::move(bills);
}

std::map<std::string, std::string> ListProvBillResp::ExtractDomainMeta() const {
  std::map<std::string, std::string> m{{"currency", ""}, {"granularity", ""}, {"timePeriod", ""}};
  const auto& bills = Data.DataPlane.Bills;
  if (bills.empty()) return m;
  m["currency"] = bills.front()->Bill.Currency;
  m["granularity"] = bills.front()->Bill.Granularity;
  m["timePeriod"] = bills.back()->Bill.Timestamp + " ~ " + bills.front()->Bill.Timestamp;
  return m;
}

void ProvBillData::Describe(common::RecordBuilder<ProvBillData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
  NURV_FIELD(b, BotPlane, "botPlane");
}

void GetUBillUsageAllResp::Describe(common::RecordBuilder<GetUBillUsageAllResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

std::map<std::string, std::string> GetUBillUsageAllResp::ExtractAccountMeta() const {
  std::map<std::string, std::string> m{{"currency", ""}, {"granularity", ""}, {"timePeriod", ""}};
  const UBillUsage& usage = Data.DataPlane.Usage;
  if (usage.UsageList.empty() || !usage.UsageList.front() || !usage.UsageList.front()->UsageByGroup) return m;
  const base::Bill& bill = usage.UsageList.front()->UsageByGroup->Bill;
  m["currency"] = bill.Currency;
  m["granularity"] = bill.Granularity;
  m["timePeriod"] = usage.Timestamp + " ~ " + usage.Timestamp;
  return m;
}

void GetProvBillResp::Describe(common::RecordBuilder<GetProvBillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void GetProvBillResp::Finish(PBillRef bill) {
  if (bill) bill->SortABillListByPaymentDesc();
  Data.DataPlane.Bill = std::move(bill);
}

}  // namespace nurv::base
