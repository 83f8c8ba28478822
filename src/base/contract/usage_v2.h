// The second usage model: per period (a month or a day) a UsageV2 holds
// usage rows (UsageByGroup), each one charge item of one service under one
// combination of bill dimensions, with its cost, quantities, unit prices,
// running periods, resource counts and orders.
//
// Rows are matched across periods and lists only through their row key
// (Key). Sharing: lists hold rows by reference and the operations change
// rows in place, so scaling or converting a row shows through every list that
// holds it; ToGroupMap and the detail-page merge work on copies where they
// must not change the record's own rows.
//
// Thread safety: none; a series belongs to the request that builds it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/contract/charge_item.h"
#include "base/contract/usage_detail.h"
#include "base/core/req_meta.h"
#include "base/model/abill.h"
#include "base/model/exchange.h"
#include "base/model/includes.h"
#include "common/time_period.h"

namespace nurv::base {

struct AiUsageByAccount {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  UnitValuePairList UsageByUnit;
  base::Bill Bill;
  static void Describe(common::RecordBuilder<AiUsageByAccount>& b);
};

using OrderList = NullableList<OrderByType>;

struct UsageByGroup {
  std::string SourceCurrency;
  std::shared_ptr<DeferredUsageDetail> DeferredDetail;  // not serialised
  bool Summary = false;                                 // not serialised
  std::string UniqKey;
  base::GroupKey GroupKey;
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  std::string ChargeItemCode;
  std::string ChargeItemName;
  std::string ChargeType;
  std::string RegionCode;
  std::string RegionName;
  base::Bill Bill;
  UnitValuePairList UsageByUnit;
  UnitValuePairList PriceByUnit;
  UnitValuePairList RunningPeriodByUnit;
  ResourceCountPair ResourceCount;
  base::OrderList OrderList;
  ABillGroupRowDimList DimList;
  std::string DimListId;
  double Coverage = 0;
  std::vector<AiUsageByAccount> ByAccount;
  static void Describe(common::RecordBuilder<UsageByGroup>& b);

  std::string Key() const;
  std::string dimensionKey() const;
  std::string ReadableKey() const;
  std::string ReadableKeySimple() const;
  // Previous-period bill values and resource count from `last` (null:
  // nothing changes).
  void ApplyLast(const UsageByGroup* last);
  // Unit-pair key to the row's own pair, each pair labelled (Attr).
  std::unordered_map<std::string, UnitValuePairRef> UsageToMap() const;
  std::unordered_map<std::string, UnitValuePairRef> PriceToMap() const;
  std::unordered_map<std::string, UnitValuePairRef> RunningPeriodToMap() const;
  std::string ToUsageChangeStr(std::string_view bill_type, std::string_view charge_type) const;
  void DeferOrderExchange(const common::Decimal& rate);
  void DeferOrderDiscount(const common::Decimal& rate);
  // Every field copied: the bill deep-copied, unit pairs copied, the
  // deferred detail shared.
  UsageByGroup Copy() const;
  // The six labels of a pair: group key, service, resource type, region,
  // charge type, charge item.
  std::vector<std::string> PairAttr() const;
  // The change lines with the given description in parentheses.
  std::string ChangeLines(std::string_view bill_type, std::string_view charge_type,
                          std::string_view description) const;
};

using UsageByGroupRef = Ref<UsageByGroup>;

// Previous-period unit values of a row from the same row a period before
// (prices, quantities, running periods).
void PairRowUnits(UsageByGroup& row, const UsageByGroup& prev);
// The sum of bills: a new bill with the first one's granularity, timestamp
// and currency; none: a monthly zero bill of the current month in CNY.
Bill SumBills(const std::vector<const Bill*>& bills);

// Orders entries by a change amount of their bills (a Bill method such as
// ChangeAmountInvoiceOnDemand), largest first; not stable.
template <class List, class BillOf>
void SortByBillChange(List& entries, common::Decimal (Bill::*change)() const, BillOf bill_of) {
  std::vector<std::pair<common::Decimal, typename List::value_type>> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) keyed.emplace_back((bill_of(*e).*change)(), e);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = std::move(keyed[i].second);
}

// "+2.50", "-2.50", or empty when the change rounds to 0 at 2 places.
std::string displayChangeAmount(double current, double previous);
// "summary:" and the JSON array [group key, group description, service code
// or name, charge-item code or name].
std::string UsageSummaryKey(std::string_view group_key, std::string_view group_desc, std::string_view service_code,
                            std::string_view service_name, std::string_view charge_item_code,
                            std::string_view charge_item_name);

struct UsageByGroupList : std::vector<UsageByGroupRef> {
  using std::vector<UsageByGroupRef>::vector;

  std::map<std::string, UsageByGroupList> GroupBy(std::string_view group_by) const;
  std::map<std::string, UsageByGroupList> GroupByV2(std::string_view group_by) const;
  std::map<std::string, UsageByGroupList> GroupByAI(std::string_view group_by) const;
  base::Bill Bill() const;
  // Merged by unit: the first pair of a unit (the row's own) takes the
  // others' values added (prices: replaced).
  UnitValuePairList UsageByUnit() const;
  UnitValuePairList RunningPeriodByUnit() const;
  UnitValuePairList PriceByUnit() const;
};

struct UsageV2 {
  std::string Granularity;
  std::string Timestamp;
  UsageByGroupList ByGroup;
  static void Describe(common::RecordBuilder<UsageV2>& b);

  std::unordered_map<std::string, UsageByGroupList> MapFromGroupKey() const;
  std::unordered_map<std::string, UsageByGroupRef> FullMap() const;
  std::unordered_map<std::string, UsageByGroupRef> ToGroupMap() const;
  UsageByGroupRef GetUsage(std::string_view key) const;
  void ApplyLast(const UsageV2* last);
  std::string GetCurrency() const;
  void ApplyExchange(std::string_view to_currency, const ExchangeSet& set);
  void SkipZero();
  void SortByInvoiceChangeIncreaseOnDemand();
  void SortByInvoiceChangeIncreaseSubscription();
  void SortByPaymentChangeIncreaseOnDemand();
  void SortByPaymentChangeIncreaseSubscription();
};

using UsageV2Ref = Ref<UsageV2>;

struct UsageHistorySelection {
  std::string ServiceName;
  std::string ChargeItemName;
  std::string Unit;
  static void Describe(common::RecordBuilder<UsageHistorySelection>& b);
};

struct DailyUsagePoint {
  std::string Timestamp;
  double Usage = 0;
  static void Describe(common::RecordBuilder<DailyUsagePoint>& b);
  bool operator==(const DailyUsagePoint&) const = default;
};

// ---- Detail page answer ----------------------------------------------------

struct UsageDetailPeriod {
  std::string Timestamp;
  common::Decimal Price;
  common::Decimal Invoice;
  common::Decimal Coupon;
  common::Decimal Payment;
  UnitValuePairList UsageByUnit;
  UnitValuePairList PriceByUnit;
  static void Describe(common::RecordBuilder<UsageDetailPeriod>& b);
};

// A usage row of the page: the group's members at the top level, then
// "periods" (left out when empty).
struct UsageDetailRow {
  UsageByGroupRef Group;
  std::vector<UsageDetailPeriod> Periods;
};

struct UsageDetailPage {
  std::vector<UsageDetailRow> Rows;
  int64_t Total = 0;
  std::vector<std::string> Periods;
  ABillGroupRowDimList Dimensions;
  std::map<std::string, std::vector<std::string>> Facets;
  std::optional<std::map<std::string, std::vector<double>>> Ranges;  // null when metadata is skipped
  static void Describe(common::RecordBuilder<UsageDetailPage>& b);
};

struct UsageV2List : std::vector<UsageV2Ref> {
  using std::vector<UsageV2Ref>::vector;

  void Round() { RoundPrec(2); }
  void RoundPrec(int places);
  bool HasTs(std::string_view ts) const;
  UsageV2Ref GetUsageByTs(std::string_view ts) const;
  UsageV2List FullFill(const common::TimePeriod& period, std::string_view granularity,
                       const std::function<void(UsageV2&)>& fn) const;
  void Sort();
  void SortAsc();
  void SortDesc();
  void applyPrev();
  void ApplyExchange(const ExchangeSet& set, std::string_view to_currency);
  void SkipZero();
  void SkipZeroAtPrecision(int places);
  std::vector<DailyUsagePoint> ProjectDailyUsage(const UsageHistorySelection& selection) const;
  void FilterChargeItemKey(std::string_view key);
  UsageV2List ProjectBrief() const;
  UsageDetailPage DetailPage(const UsageDetailPageReq& req) const;
  Result<UsageDetailPage> DetailPageHydrated(const UsageDetailPageReq& req) const;
};

// Natural text order of the detail table (case ignored, digit runs compared
// as numbers, a digit run after text); negative, zero or positive.
int compareUsageText(std::string_view a, std::string_view b);

// ---- Request and response -------------------------------------------------------

inline constexpr std::string_view kDetailModeStream = "stream";
inline constexpr std::string_view kDetailModeLegacy = "legacy";

struct ListUsageReqV2 {
  std::string Granularity;
  std::string GroupBy;
  std::string ChargeType;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  std::string ToCurrency;
  bool HasLimit = false;
  bool SkipDetail = false;
  bool Brief = false;
  std::optional<UsageHistorySelection> UsageHistory;
  std::string ChargeItemKey;
  std::optional<UsageDetailPageReq> DetailPage;
  std::string DetailMode;
  std::shared_ptr<UsageDetailScope> DetailScope;  // not serialised; set by the route
  static void Describe(common::RecordBuilder<ListUsageReqV2>& b);

  // The route's refusals of contradictory options: code 1000 with the rule
  // broken as the cause; Ok when the combination is allowed.
  Status Validate() const;
  bool UseTagBill() const;
  bool HasTagFilter() const { return Includes.Tag.has_value(); }
  bool UseVTagBill() const;
  std::pair<std::string, std::vector<std::string>> GetVTagKeyAndValues() const;
  common::TimePeriod GetTimePeriod() const;
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};

// Whether an adapter should stream lean groups for this request.
bool CanStreamUsageDetail(const ListUsageReqV2& req);

struct ListUsageDataV2 {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  UsageV2List UsageList;
  std::vector<DailyUsagePoint> DailyUsage;
  std::optional<UsageDetailPage> DetailPage;
  static void Describe(common::RecordBuilder<ListUsageDataV2>& b);
};

struct ListUsageRespV2 {
  int64_t Code = 0;
  ListUsageDataV2 Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListUsageRespV2>& b);

  std::map<std::string, std::string> ExtractAccountMeta() const;
};

}  // namespace nurv::base

NURV_LIST_CODEC(nurv::base::UsageByGroupList);
NURV_LIST_CODEC(nurv::base::UsageV2List);

namespace nurv::common {
template <>
struct Codec<base::UsageDetailRow> {
  static constexpr std::string_view kName = "object";
  static constexpr std::string_view kSqlType = "jsonb";
  static void Write(JsonWriter& w, const base::UsageDetailRow& v);
  static Status Read(JsonIn in, base::UsageDetailRow& v);
  static bool Empty(const base::UsageDetailRow&) { return false; }
  static void ToSql(const base::UsageDetailRow& v, SqlValue& s) { s.text = ToJson(v); }
  static Status FromSql(std::string_view, base::UsageDetailRow&) {
    return Fail(Error::Plain("usage detail rows are not stored"));
  }
};
}  // namespace nurv::common
