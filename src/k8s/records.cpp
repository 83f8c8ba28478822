#include "k8s/records.h"

#include <fmt/format.h>

#include "base/model/md5.h"

namespace nurv::k8s {

void K8sDim::Describe(common::RecordBuilder<K8sDim>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
}

void K8sBill::Describe(common::RecordBuilder<K8sBill>& b) {
  b.Table("k8s_bill");
  NURV_EMBED(b, Model);
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ClusterId, "clusterId").Index();
  NURV_FIELD(b, ClusterName, "clusterName").Index();
  NURV_FIELD(b, Namespace, "namespace").Index();
  NURV_FIELD(b, WorkloadKind, "workloadKind").Index();
  NURV_FIELD(b, Workload, "workload").Index();
  NURV_FIELD(b, Labels, "labels").Type("jsonb");
  NURV_FIELD(b, Dims, "dims").Type("jsonb");
  NURV_FIELD(b, Product, "product").Index();
  NURV_FIELD(b, ResourceId, "resourceId").Index();
  NURV_FIELD(b, NodeInstanceId, "nodeInstanceId").Index();
  NURV_FIELD(b, IsIdle, "isIdle").Index();
  NURV_FIELD(b, Estimated, "estimated").Index();
  NURV_FIELD(b, Weight, "weight").Type("decimal");
  NURV_FIELD(b, Invoice, "invoice").Type("numeric");
  NURV_FIELD(b, Gross, "gross").Type("numeric");
  NURV_FIELD(b, Coupon, "coupon").Type("numeric");
  NURV_FIELD(b, Payment, "payment").Type("numeric");
}

void K8sBill::GenId() {
  Base.Id = base::Md5Hex(fmt::format("{}:{}:{}:{}:{}:{}:{}:{}:{}:{}", Base.UserId, Base.AccountId, Base.Granularity,
                                     Base.Timestamp, ClusterId, Namespace, WorkloadKind, Workload, Product,
                                     ResourceId));
}

void MetricPoint::Describe(common::RecordBuilder<MetricPoint>& b) {
  NURV_FIELD(b, T, "t");
  NURV_FIELD(b, V, "v");
}

void ClusterEfficiency::Describe(common::RecordBuilder<ClusterEfficiency>& b) {
  NURV_FIELD(b, Nodes, "nodes");
  NURV_FIELD(b, CpuCapacity, "cpuCapacity");
  NURV_FIELD(b, CpuAllocatable, "cpuAllocatable");
  NURV_FIELD(b, CpuRequest, "cpuRequest");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, MemCapacity, "memCapacity");
  NURV_FIELD(b, MemAllocatable, "memAllocatable");
  NURV_FIELD(b, MemRequest, "memRequest");
  NURV_FIELD(b, MemUsage, "memUsage");
}

void ClusterStats::Describe(common::RecordBuilder<ClusterStats>& b) {
  NURV_EMBED(b, Efficiency);
  NURV_FIELD(b, CpuUtil, "cpuUtil");
  NURV_FIELD(b, MemUtil, "memUtil");
  NURV_FIELD(b, CapturedAt, "capturedAt");
}

void K8sCluster::Describe(common::RecordBuilder<K8sCluster>& b) {
  b.Table("k8s_cluster");
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountType, "accountType").Index();
  NURV_FIELD(b, ClusterId, "clusterId").Index();
  NURV_FIELD(b, ClusterName, "clusterName");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, Active, "active").Index();
  NURV_FIELD(b, LastSyncedAt, "lastSyncedAt");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, ClusterType, "clusterType");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, Stats, "stats").Type("jsonb");
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
}

void K8sCluster::GenId() { Id = base::Md5Hex(fmt::format("{}:{}:{}", UserId, AccountId, ClusterId)); }

}  // namespace nurv::k8s
