#include "base/contract/bill_views_api.h"

#include <algorithm>
#include <set>

#include "common/i18n.h"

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

void UBillsDataPlane::Describe(common::RecordBuilder<UBillsDataPlane>& b) {
  NURV_FIELD(b, Bills, "bills");
}

void UBillsData::Describe(common::RecordBuilder<UBillsData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
  NURV_FIELD(b, BotPlane, "botPlane");
}

void ListUBillResp::Describe(common::RecordBuilder<ListUBillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListUBillResp::Finish(UBillList bills) {
  SortByTimestampDesc(bills);
  for (auto& bill : bills) bill->SkipZero();
  Data.DataPlane.Bills = std::move(bills);
}

namespace {
// The heading of a unit-bill series: the newest bill's names and currency,
// and the range from the oldest to the newest.
const UBill* HeadingBills(const UBillList& bills, std::string* period) {
  if (bills.empty()) return nullptr;
  *period = bills.back()->Bill.Timestamp + " ~ " + bills.front()->Bill.Timestamp;
  return bills.front().get();
}
}  // namespace

std::map<std::string, std::string> ListUBillResp::ExtractDomainMeta() const {
  std::map<std::string, std::string> m{{"unitId", ""},      {"unitName", ""}, {"rulesetName", ""}, {"rulesetId", ""},
                                       {"currency", ""},    {"granularity", ""}, {"timePeriod", ""}};
  const UBill* first = HeadingBills(Data.DataPlane.Bills, &m["timePeriod"]);
  if (first == nullptr) return m;
  m["unitId"] = first->Id;
  m["unitName"] = first->FullName;
  m["rulesetName"] = first->RulesetName;
  m["rulesetId"] = first->RulesetId;
  m["currency"] = first->Bill.Currency;
  m["granularity"] = first->Bill.Granularity;
  return m;
}

void DBillsChartPlane::Describe(common::RecordBuilder<DBillsChartPlane>& b) {
  NURV_FIELD(b, History, "history");
}

void DBillsBotPlane::Describe(common::RecordBuilder<DBillsBotPlane>& b) {
  NURV_FIELD(b, Summaries, "summaries");
}

void DBillsData::Describe(common::RecordBuilder<DBillsData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
  NURV_FIELD(b, BotPlane, "botPlane");
}

void ListDBillResp::Describe(common::RecordBuilder<ListDBillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListDBillResp::Finish(UBillList bills) {
  SortByTimestampDesc(bills);
  auto& history = Data.ChartPlane.History;
  history.clear();
  std::set<std::string> periods;
  for (const auto& bill : bills) {
    // A period that is no timestamp has no place on the chart.
    if (auto ts = StandardTimestamp(bill->Bill.Timestamp)) periods.insert(*ts);
  }
  GroupMetrics estimation = NewGroupMetrics("Estimation");
  // One series per account, in order of first sight.
  std::vector<GroupMetrics> accounts;
  std::map<std::string, size_t> account_index;
  for (const auto& bill : bills) {
    for (const auto& share : bill->BillByAccount) {
      auto [it, fresh] = account_index.try_emplace(share.AccountId, accounts.size());
      if (fresh) accounts.push_back(NewGroupMetrics(share.AccountName + "@" + common::ToChinese(share.AccountType)));
      const auto& inv = share.Bill.Invoice;
      (void)accounts[it->second].Metrics.AddData(bill->Bill.Timestamp, Bill::TotalOf(inv.Curr), 2);
      (void)estimation.Metrics.AddData(bill->Bill.Timestamp, Bill::TotalOf(inv.Est), 2);
    }
  }
  for (auto& series : accounts) {
    series.Metrics.ConsistValues(periods);
    series.SortASC();
    history.push_back(std::move(series));
  }
  estimation.Metrics.ConsistValues(periods);
  estimation.SortASC();
  history.push_back(std::move(estimation));
  Data.DataPlane.Bills = std::move(bills);
}

std::map<std::string, std::string> ListDBillResp::ExtractDomainMeta() const {
  std::map<std::string, std::string> m{
      {"domainId", ""}, {"domainName", ""}, {"currency", ""}, {"granularity", ""}, {"timePeriod", ""}};
  const UBill* first = HeadingBills(Data.DataPlane.Bills, &m["timePeriod"]);
  if (first == nullptr) return m;
  m["domainId"] = first->Id;
  m["domainName"] = first->FullName;
  m["currency"] = first->Bill.Currency;
  m["granularity"] = first->Bill.Granularity;
  return m;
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
