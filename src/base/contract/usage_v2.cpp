#include "base/contract/usage_v2.h"

namespace nurv::base {

void AiUsageByAccount::Describe(common::RecordBuilder<AiUsageByAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, Bill, "bill");
}

void UsageByGroup::Describe(common::RecordBuilder<UsageByGroup>& b) {
  NURV_FIELD(b, SourceCurrency, "sourceCurrency").OmitEmpty();
  NURV_FIELD(b, UniqKey, "uniqKey");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ChargeItemCode, "chargeItemCode");
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
  NURV_FIELD(b, RunningPeriodByUnit, "runningPeriodByUnit");
  NURV_FIELD(b, ResourceCount, "resourceCount");
  NURV_FIELD(b, OrderList, "orderList");
  NURV_FIELD(b, DimList, "dimList");
  NURV_FIELD(b, DimListId, "dimListId");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, ByAccount, "byAccount").OmitEmpty();
}

void UsageV2::Describe(common::RecordBuilder<UsageV2>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, ByGroup, "byGroup");
}

void UsageHistorySelection::Describe(common::RecordBuilder<UsageHistorySelection>& b) {
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, Unit, "unit");
}

void DailyUsagePoint::Describe(common::RecordBuilder<DailyUsagePoint>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Usage, "usage");
}

void UsageDetailPeriod::Describe(common::RecordBuilder<UsageDetailPeriod>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
}

void UsageDetailPage::Describe(common::RecordBuilder<UsageDetailPage>& b) {
  NURV_FIELD(b, Rows, "rows");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Periods, "periods");
  NURV_FIELD(b, Dimensions, "dimensions");
  NURV_FIELD(b, Facets, "facets");
  NURV_FIELD(b, Ranges, "ranges");
}

void ListUsageReqV2::Describe(common::RecordBuilder<ListUsageReqV2>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, HasLimit, "hasLimit");
  NURV_FIELD(b, SkipDetail, "skipDetail");
  NURV_FIELD(b, Brief, "brief").OmitEmpty();
  NURV_FIELD(b, UsageHistory, "usageHistory").OmitEmpty();
  NURV_FIELD(b, ChargeItemKey, "chargeItemKey").OmitEmpty();
  NURV_FIELD(b, DetailPage, "detailPage").OmitEmpty();
  NURV_FIELD(b, DetailMode, "detailMode").OmitEmpty();
}

void ListUsageDataV2::Describe(common::RecordBuilder<ListUsageDataV2>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, UsageList, "usageList");
  NURV_FIELD(b, DailyUsage, "dailyUsage").OmitEmpty();
  NURV_FIELD(b, DetailPage, "detailPage").OmitEmpty();
}

void ListUsageRespV2::Describe(common::RecordBuilder<ListUsageRespV2>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

}  // namespace nurv::base

namespace nurv::common {

void Codec<base::UsageDetailRow>::Write(JsonWriter& w, const base::UsageDetailRow& v) {
  w.BeginObject();
  if (v.Group) WriteRecordMembers(w, DescOf<base::UsageByGroup>(), v.Group.get());
  if (!v.Periods.empty()) {
    w.Key("periods");
    Codec<std::vector<base::UsageDetailPeriod>>::Write(w, v.Periods);
  }
  w.EndObject();
}

Status Codec<base::UsageDetailRow>::Read(JsonIn in, base::UsageDetailRow& v) {
  v.Group = std::make_shared<base::UsageByGroup>();
  if (auto st = ReadRecord(in, DescOf<base::UsageByGroup>(), v.Group.get()); !st) return st;
  if (in.IsObject()) {
    Status result = Ok();
    in.ForEachMember([&](std::string_view key, JsonIn value) {
      if (key != "periods") return true;
      result = ReadJson(value, v.Periods);
      return false;
    });
    return result;
  }
  return Ok();
}

}  // namespace nurv::common
