#include "k8s/provider.h"

namespace nurv::k8s {

void ResourceInfo::Describe(common::RecordBuilder<ResourceInfo>& b) {
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ResourceType, "resourceType");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, Ip, "ip");
  NURV_FIELD(b, Bandwidth, "bandwidth");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, ChargeType, "chargeType");
}

void DetectedProm::Describe(common::RecordBuilder<DetectedProm>& b) {
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Endpoint, "endpoint");
  NURV_FIELD(b, HasToken, "hasToken");
  NURV_FIELD(b, Error, "error");
}

void DetectedCluster::Describe(common::RecordBuilder<DetectedCluster>& b) {
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, ClusterType, "clusterType");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Size, "size");
  NURV_FIELD(b, Prom, "prom");
}

void DetectResult::Describe(common::RecordBuilder<DetectResult>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, CheckedAt, "checkedAt");
  NURV_FIELD(b, Error, "error");
  NURV_FIELD(b, Clusters, "clusters");
}

void PromTestReq::Describe(common::RecordBuilder<PromTestReq>& b) {
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, Endpoint, "endpoint");
  NURV_FIELD(b, Token, "token");
}

void PromTestResult::Describe(common::RecordBuilder<PromTestResult>& b) {
  NURV_FIELD(b, Ok, "ok");
  NURV_FIELD(b, Series, "series");
  NURV_FIELD(b, Sample, "sample");
  NURV_FIELD(b, Error, "error");
}

}  // namespace nurv::k8s
