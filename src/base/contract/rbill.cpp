#include "base/contract/rbill.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "common/round.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {
// The leading identity fields shared by the resource-bill records.
template <class R>
void DescribeHead(common::RecordBuilder<R>& b) {
  NURV_FIELD(b, BillingObjectKind, "billingObjectKind").OmitEmpty();
  NURV_FIELD(b, SourceResourceIDs, "sourceResourceIds").OmitEmpty();
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, NRN, "nrn");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, Alias, "alias");
}
}  // namespace

void RBill::Describe(common::RecordBuilder<RBill>& b) {
  DescribeHead(b);
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Tags, "tags");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_FIELD(b, OrderList, "orderList");
}

void RBillSummary::Describe(common::RecordBuilder<RBillSummary>& b) {
  DescribeHead(b);
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_FIELD(b, DimList, "dimList");
  NURV_FIELD(b, DimListId, "dimListId");
  NURV_FIELD(b, Coverage, "coverage");
}

void RBillSimple::Describe(common::RecordBuilder<RBillSimple>& b) {
  DescribeHead(b);
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, GroupCode, "groupCode");
  NURV_FIELD(b, GroupName, "groupName");
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
}

void ListRBillSummaryReq::Describe(common::RecordBuilder<ListRBillSummaryReq>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Scope, "scope");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, ExcludeNrnList, "excludeNrnList");
}

void ListRBillRangeSummaryReq::Describe(common::RecordBuilder<ListRBillRangeSummaryReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, Limit, "limit");
  NURV_FIELD(b, SummaryOnly, "summaryOnly").OmitEmpty();
  NURV_FIELD(b, SkipTotal, "skipTotal").OmitEmpty();
  NURV_FIELD(b, SortBy, "sortBy").OmitEmpty();
  NURV_FIELD(b, ComparisonPeriod, "comparisonPeriod").OmitEmpty();
}

void RBillSimpleIncludes::Describe(common::RecordBuilder<RBillSimpleIncludes>& b) {
  NURV_FIELD(b, Dimensions, "dimensions");
  NURV_FIELD(b, Tag, "tag");
}

void ListRBillSimpleReq::Describe(common::RecordBuilder<ListRBillSimpleReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, MappingMonth, "mappingMonth");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Scope, "scope");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, SkipTag, "skipTag");
}

void ListRBillSummaryData::Describe(common::RecordBuilder<ListRBillSummaryData>& b) {
  NURV_FIELD(b, Summaries, "summaries");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, DimList, "dimList");
}

void ListRBillSummaryResp::Describe(common::RecordBuilder<ListRBillSummaryResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void RBillHistoryChartPlane::Describe(common::RecordBuilder<RBillHistoryChartPlane>& b) {
  NURV_FIELD(b, History, "history");
}

void RBillListPlane::Describe(common::RecordBuilder<RBillListPlane>& b) { NURV_FIELD(b, History, "history"); }

void GetRBillHistoryData::Describe(common::RecordBuilder<GetRBillHistoryData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void GetRBillHistoryResp::Describe(common::RecordBuilder<GetRBillHistoryResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListRBillsPlane::Describe(common::RecordBuilder<ListRBillsPlane>& b) { NURV_FIELD(b, List, "list"); }

void ListRBillsData::Describe(common::RecordBuilder<ListRBillsData>& b) { NURV_FIELD(b, DataPlane, "dataPlane"); }

void ListRBillsResp::Describe(common::RecordBuilder<ListRBillsResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}


namespace {
double Total(const OptAmount& a) { return Bill::TotalOf(a); }
std::pair<std::string, std::vector<std::string>> VTagKeyAndValues(const Includes& inc) {
  std::pair<std::string, std::vector<std::string>> out;
  for (const auto& d : inc.Dimensions) {
    if (d.Key.size() < kVTagGroupByPrefix.size() || !d.Key.starts_with(kVTagGroupByPrefix)) continue;
    out.first = d.Key.substr(kVTagGroupByPrefix.size());
    out.second.insert(out.second.end(), d.Values.begin(), d.Values.end());
  }
  return out;
}

// Narrows a request's filter by the access grant in the context. The grant
// never widens the request (Includes::MergeGrant) and a grant that does not
// read is refused rather than ignored. keep_tag_without_grant_tag keeps the
// request's tag filter when the grant has none.
Status NarrowByGrant(const ReqMeta& meta, Includes& inc, bool keep_tag_without_grant_tag) {
  auto it = meta.Payload.find(std::string(kRbacIncludesKey));
  if (it == meta.Payload.end()) return Ok();
  auto grant = common::FromJson<Includes>(it->second);
  if (!grant) {
    return Fail(nerr::SysError(Error::Plain("the access grant's filter does not read: " + grant.error().Text())));
  }
  auto own_tag = inc.Tag;
  if (auto st = inc.MergeGrant(*grant); !st) return st;
  if (keep_tag_without_grant_tag && !grant->Tag) inc.Tag = own_tag;
  return Ok();
}
}  // namespace

RBill NewRBill(std::string_view granularity, std::string_view timestamp, std::string_view currency) {
  RBill r;
  r.Bill = NewBill(granularity, timestamp, currency);
  return r;
}

void RBill::ApplyExchange(std::string_view to_currency, double rate, double last_rate) {
  Bill.ApplyExchange(to_currency, rate, last_rate);
  // Order invoices are converted; their payments keep their value.
  for (auto& o : OrderList) o.Invoice = ConvertAtRate(o.Invoice, rate);
  ExchangeChargeItems(ChargeItems, to_currency, rate, last_rate);
}

std::map<std::string, RBillList> RBillList::GroupByTs() const {
  std::map<std::string, RBillList> out;
  for (const auto& b : *this) out[b->Bill.Timestamp].push_back(b);
  return out;
}

RBillList RBillList::GetByTimestamp(std::string_view ts) const {
  RBillList out;
  for (const auto& b : *this) {
    if (b->Bill.Timestamp == ts) out.push_back(b);
  }
  return out;
}

// ---- Summaries -------------------------------------------------------------------

void RBillSummary::ApplyPreviousSummary(const RBillSummary* prev) {
  ZeroPrevious(Bill);
  std::unordered_map<std::string, const ChargeItem*> items;
  if (prev != nullptr) {
    Bill.ApplyLast(&prev->Bill);
    for (const auto& c : prev->ChargeItems) items[c->Code + std::string(1, '\0') + c->Name] = c.get();
  }
  for (auto& c : ChargeItems) {
    ZeroPrevious(c->Bill);
    auto it = items.find(c->Code + std::string(1, '\0') + c->Name);
    std::unordered_map<std::string, const ChargeItemElement*> elements;
    if (it != items.end()) {
      c->Bill.ApplyLast(&it->second->Bill);
      for (const auto& e : it->second->Elements) elements[e->Key] = e.get();
    }
    for (auto& e : c->Elements) {
      ZeroPrevious(e->Bill);
      auto eit = elements.find(e->Key);
      if (eit != elements.end()) e->Bill.ApplyLast(&eit->second->Bill);
    }
  }
}

void RBillSummary::ApplyCoverage(double coverage) {
  Bill.ApplyCoverage(coverage);
  for (auto& c : ChargeItems) {
    c->Bill.ApplyCoverage(coverage);
    for (auto& e : c->Elements) e->Bill.ApplyCoverage(coverage);
  }
}

void RBillSummary::ApplyExchange(std::string_view to_currency, double rate, double last_rate) {
  Bill.ApplyExchange(to_currency, rate, last_rate);
  for (auto& c : ChargeItems) {
    c->Bill.ApplyExchange(to_currency, rate, last_rate);
    for (auto& e : c->Elements) e->Bill.ApplyExchange(to_currency, rate, last_rate);
  }
}

double RBillSummary::InvoiceAbnormalAbs() const {
  return std::abs(Total(Bill.Invoice.Curr) - Total(Bill.Invoice.Prev));
}

double RBillSummary::InvoiceAbnormalPctAbs() const {
  double prev = Total(Bill.Invoice.Prev);
  return prev == 0 ? 0 : std::abs(InvoiceAbnormalAbs() / prev);
}

double RBillSummary::PaymentAbnormalAbs() const {
  return std::abs(Total(Bill.Payment.Curr) - Total(Bill.Payment.Prev));
}

double RBillSummary::PaymentAbnormalPctAbs() const {
  double prev = Total(Bill.Payment.Prev);
  return prev == 0 ? 0 : std::abs(PaymentAbnormalAbs() / prev);
}

double RBillSummary::DiscountRate() const {
  double price = Total(Bill.Price);
  return price == 0 ? 0 : std::abs(Total(Bill.Invoice.Curr) / price);
}

BillOverviewPeriod RBillSummary::ToBillOverviewPeriod() const {
  auto r2 = [](double v) { return common::RoundFloat64(v, 2); };
  auto num = [](double v) { return common::RawJson{common::ToJson(v)}; };
  BillOverviewPeriod o;
  o.Timestamp = Bill.Timestamp;
  o.Figures.Price = r2(Total(Bill.Price));
  o.Figures.InvoiceCurrent = r2(Total(Bill.Invoice.Curr));
  o.Figures.InvoicePrevious = r2(Total(Bill.Invoice.Prev));
  o.Figures.InvoiceEstimated = r2(Total(Bill.Invoice.Est));
  o.Figures.Coupon = r2(Total(Bill.Coupon));
  o.Figures.PaymentCurrent = r2(Total(Bill.Payment.Curr));
  o.Figures.PaymentPrevious = r2(Total(Bill.Payment.Prev));
  o.Figures.DiscountRate = DiscountRate();
  o.Groups.GroupColumns = {"chargeItemName", "chargeItemCode", "price",          "invoiceCurrent", "invoicePrevious",
                           "invoiceEstimated", "coupon",       "paymentCurrent", "paymentPrevious", "usage"};
  for (const auto& c : ChargeItems) {
    const auto& b = c->Bill;
    o.Groups.GroupRows.push_back({common::RawJson{common::ToJson(c->Name)}, common::RawJson{common::ToJson(c->Code)},
                                  num(r2(Total(b.Price))), num(r2(Total(b.Invoice.Curr))),
                                  num(r2(Total(b.Invoice.Prev))), num(r2(Total(b.Invoice.Est))),
                                  num(r2(Total(b.Coupon))), num(r2(Total(b.Payment.Curr))),
                                  num(r2(Total(b.Payment.Prev))), common::RawJson{common::ToJson(c->UsageSum)}});
  }
  o.Groups.GroupTotalCount = static_cast<int64_t>(ChargeItems.size());
  o.Groups.GroupTruncated = false;
  return o;
}

// ---- Requests ----------------------------------------------------------------------

bool ListRBillSummaryReq::UseVTagBill() const {
  for (const auto& d : Includes.Dimensions) {
    if (d.Key.size() >= kVTagGroupByPrefix.size() && d.Key.starts_with(kVTagGroupByPrefix)) return true;
  }
  return false;
}

std::pair<std::string, std::vector<std::string>> ListRBillSummaryReq::GetVTagKeyAndValues() const {
  return VTagKeyAndValues(Includes);
}

Status ListRBillSummaryReq::WithRbacMeta(const ReqMeta& meta) { return NarrowByGrant(meta, Includes, false); }

std::pair<std::string, std::vector<std::string>> ListRBillRangeSummaryReq::GetVTagKeyAndValues() const {
  return VTagKeyAndValues(Includes);
}

Status ListRBillRangeSummaryReq::WithRbacMeta(const ReqMeta& meta) { return NarrowByGrant(meta, Includes, true); }

Status ListRBillSimpleReq::WithRbacMeta(const ReqMeta& meta) {
  base::Includes inc{Includes.Dimensions, Includes.Tag};
  if (auto st = NarrowByGrant(meta, inc, false); !st) return st;
  Includes.Dimensions = std::move(inc.Dimensions);
  Includes.Tag = std::move(inc.Tag);
  return Ok();
}

// ---- Responses ------------------------------------------------------------------------

void ListRBillSummaryResp::SortByAbnormalDesc() {
  auto& s = Data.Summaries;
  std::sort(s.begin(), s.end(), [](const RBillSummary& a, const RBillSummary& b) {
    double x = a.InvoiceAbnormalAbs(), y = b.InvoiceAbnormalAbs();
    if (x != y) return x > y;
    return a.ResourceId < b.ResourceId;
  });
}

namespace {
void SortBillsNewestFirst(RBillList& bills) {
  std::sort(bills.begin(), bills.end(),
            [](const RBillRef& a, const RBillRef& b) { return a->Bill.Timestamp > b->Bill.Timestamp; });
  for (auto& b : bills) b->SortItemByInvoiceDesc();
}
}  // namespace

void GetRBillHistoryResp::Finish(std::string_view granularity) {
  auto& chart = Data.ChartPlane.History;
  chart.clear();
  std::set<std::string> stamps;
  std::map<std::string, GroupMetrics> groups;
  for (const auto& b : Data.DataPlane.History) {
    auto std_ts = common::ToStdFormatFromString(b->Bill.Timestamp);
    stamps.insert(std_ts ? *std_ts : std::string());
    for (const auto& c : b->ChargeItems) {
      auto it = groups.find(c->Name);
      if (it == groups.end()) it = groups.emplace(c->Name, NewGroupMetrics(c->Name)).first;
      std::string ts = b->Bill.Timestamp;
      if (granularity == kMonthly) {
        auto m = common::StringToLayoutMonth(ts);
        ts = m ? *m : std::string();
      }
      (void)it->second.Metrics.AddData(ts, Total(c->Bill.Invoice.Curr), 2);
    }
  }
  for (auto& [name, g] : groups) {
    g.Metrics.ConsistValues(stamps);
    chart.push_back(std::move(g));
  }
  SortBillsNewestFirst(Data.DataPlane.History);
}

void ListRBillsResp::Finish() { SortBillsNewestFirst(Data.DataPlane.List); }

}  // namespace nurv::base
