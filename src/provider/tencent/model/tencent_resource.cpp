#include "provider/tencent/model/tencent_resource.h"

namespace nurv::provider::tencent::model {

void TencentResource::Describe(nurv::common::RecordBuilder<TencentResource>& b) {
  b.Table("tencent_resource");
  b.Embed<&TencentResource::Model>();
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, NRN, "nrn").Index();
  NURV_FIELD(b, XRN, "xrn").Index();
  NURV_FIELD(b, ResourceId, "resourceId").Index();
  NURV_FIELD(b, Alias, "alias").Index();
  NURV_FIELD(b, OfferId, "offerId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Version, "version").Index();
  NURV_FIELD(b, ServiceCode, "serviceCode").Index();
  NURV_FIELD(b, ServiceName, "serviceName").Index();
  NURV_FIELD(b, ResourceType, "resourceType").Index();
  NURV_FIELD(b, ProjectId, "projectId").Index();
  NURV_FIELD(b, ProjectName, "projectName").Index();
  NURV_FIELD(b, VpcId, "vpcId").Index();
  NURV_FIELD(b, SubnetId, "subnetId").Index();
  NURV_FIELD(b, Location, "location").Index();
  NURV_FIELD(b, RegionCode, "regionCode").Index();
  NURV_FIELD(b, RegionName, "regionName").Index();
  NURV_FIELD(b, AZ, "az").Index();
  NURV_FIELD(b, ChargeType, "chargeType").Index();
  NURV_FIELD(b, BindingResourceIds, "bindingResourceIds").Index();
  NURV_FIELD(b, ResourceCreateTime, "resourceCreateTime");
  NURV_FIELD(b, Status, "status").Index();
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, ConfigMapSimpleV2, "configMapSimpleV2");
  NURV_FIELD(b, ConfigMap, "configMap");
  NURV_FIELD(b, UtilSimple, "utilSimple");
  NURV_FIELD(b, TagEnabled, "tagEnabled").Index();
}

void TencentMetrics::Describe(nurv::common::RecordBuilder<TencentMetrics>& b) {
  b.Table("tencent_metrics");
  b.Embed<&TencentMetrics::Model>();
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, NRN, "nrn").Index();
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ResourceType, "resourceType");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, Available, "available");
  NURV_FIELD(b, Avg, "avg");
  NURV_FIELD(b, P50, "p50");
  NURV_FIELD(b, P90, "p90");
  NURV_FIELD(b, Max, "max");
  NURV_FIELD(b, Metrics, "metrics");
}

}  // namespace nurv::provider::tencent::model
