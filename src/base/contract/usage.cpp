#include "base/contract/usage.h"

namespace nurv::base {

void ListUsageReq::Describe(common::RecordBuilder<ListUsageReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IsResource, "isResource");
}

void UsageByServiceSlim::Describe(common::RecordBuilder<UsageByServiceSlim>& b) {
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
}

void UsageSlim::Describe(common::RecordBuilder<UsageSlim>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, UsageByService, "usageByService");
}

void UsageByService::Describe(common::RecordBuilder<UsageByService>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
  NURV_FIELD(b, ResourceCount, "resourceCount");
  NURV_FIELD(b, OrderList, "orderList");
}

void Usage::Describe(common::RecordBuilder<Usage>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, ByService, "byService");
}

}  // namespace nurv::base
