#include "base/contract/rbill.h"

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

}  // namespace nurv::base
