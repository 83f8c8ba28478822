#include "base/contract/resource_api.h"

namespace nurv::base {

void GetResourceMetricsReqV2::Describe(common::RecordBuilder<GetResourceMetricsReqV2>& b) {
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, TimePeriod, "timePeriod");
}

void GetResourceMetricsLastReqV2::Describe(common::RecordBuilder<GetResourceMetricsLastReqV2>& b) {
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, MetricsId, "metricsId");
}

void ListResourcesReq::Describe(common::RecordBuilder<ListResourcesReq>& b) {
  NURV_FIELD(b, Filters, "filters");
  NURV_FIELD(b, PageCount, "pageCount");
  NURV_FIELD(b, NextToken, "nextToken");
}

void GetResourceConfigReq::Describe(common::RecordBuilder<GetResourceConfigReq>& b) {
  NURV_FIELD(b, Nrn, "nrn");
}

void ListResourceMetricsReq::Describe(common::RecordBuilder<ListResourceMetricsReq>& b) {
  NURV_FIELD(b, Nrn, "nrn");
}

void AccountServerV2::Describe(common::RecordBuilder<AccountServerV2>& b) {
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, Alias, "alias");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Active, "active");
  NURV_FIELD(b, InstanceTypeCode, "instanceTypeCode");
  NURV_FIELD(b, InstanceTypeFamily, "instanceTypeFamily");
  NURV_FIELD(b, Os, "os");
  NURV_FIELD(b, StartTime, "startTime");
  NURV_FIELD(b, ExpiredTime, "expiredTime");
  NURV_FIELD(b, CreationTime, "creationTime");
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, Attr, "attr");
}

void GetRBillHistoryReq::Describe(common::RecordBuilder<GetRBillHistoryReq>& b) {
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ParseNRN, "parseNRN");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void ListRBillsReq::Describe(common::RecordBuilder<ListRBillsReq>& b) {
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ParseNRN, "parseNRN");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, TimePeriod, "timePeriod");
}

void ListUBillRBillRangeSummaryReq::Describe(common::RecordBuilder<ListUBillRBillRangeSummaryReq>& b) {
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IterateAll, "iterateAll");
  NURV_FIELD(b, Limit, "limit");
  NURV_FIELD(b, DomainId, "domainId").NoJson();
  NURV_FIELD(b, UnitId, "unitId").NoJson();
}

void ListRBillsSimpleCondsReq::Describe(common::RecordBuilder<ListRBillsSimpleCondsReq>& b) {
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ResourceIds, "resourceIds");
}

void ListAccountServersRespV2Data::Describe(common::RecordBuilder<ListAccountServersRespV2Data>& b) {
  NURV_FIELD(b, Servers, "servers");
  NURV_FIELD(b, Stat, "stat");
}

void ListResourceMetricsMetaData::Describe(common::RecordBuilder<ListResourceMetricsMetaData>& b) {
  NURV_FIELD(b, List, "list");
}

void GetResourceMetricsRespV2Data::Describe(common::RecordBuilder<GetResourceMetricsRespV2Data>& b) {
  NURV_FIELD(b, Set, "set");
}

void GetResourceMetricsLastRespV2Data::Describe(common::RecordBuilder<GetResourceMetricsLastRespV2Data>& b) {
  NURV_FIELD(b, Metrics, "metrics");
}

void ListABillTagKeysData::Describe(common::RecordBuilder<ListABillTagKeysData>& b) {
  NURV_FIELD(b, Keys, "keys");
}

void ListRBillSimpleData::Describe(common::RecordBuilder<ListRBillSimpleData>& b) {
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Assigned, "assigned");
  NURV_FIELD(b, UnitCounts, "unitCounts");
}

void ListRBillRangeSummaryData::Describe(common::RecordBuilder<ListRBillRangeSummaryData>& b) {
  NURV_FIELD(b, Summaries, "summaries");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, SummaryOnly, "summaryOnly").OmitEmpty();
  NURV_FIELD(b, TotalOmitted, "totalOmitted").OmitEmpty();
}

void ListUBillRBillRangeSummaryData::Describe(common::RecordBuilder<ListUBillRBillRangeSummaryData>& b) {
  NURV_FIELD(b, Summaries, "summaries");
  NURV_FIELD(b, Total, "total");
}

void ListUBillRBillSummaryData::Describe(common::RecordBuilder<ListUBillRBillSummaryData>& b) {
  NURV_FIELD(b, Summaries, "summaries");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, DimList, "dimList");
}

}  // namespace nurv::base
