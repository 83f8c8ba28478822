#include "rbill/inventory.h"

#include <map>

#include "common/round.h"

namespace nurv::rbill {

namespace {

// A metric counts only when it was read and had data.
const UsageUtil* Present(const std::optional<UsageUtil>& u) { return u && u->Available ? &*u : nullptr; }
const UsageUtil* Present(const UsageUtil& u) { return u.Available ? &u : nullptr; }

}  // namespace

std::vector<std::string> ComputeServerFlags(bool active, int64_t cpu_cores, double mem_gb,
                                            const ServerMetricsSnapshot* snap) {
  if (!active) return {"stopped"};
  std::vector<std::string> out;
  if (snap == nullptr) return out;
  if (auto* cpu = Present(snap->CpuUtil); cpu && cpu->P95 < 10 && cpu_cores > 1) out.emplace_back("cpuOver");
  auto* mem = Present(snap->MemUtil);
  if (mem && mem->P95 < 30 && mem_gb > 1) out.emplace_back("memOver");
  if (mem && mem->P95 >= 80) out.emplace_back("memHigh");
  if (auto* iops = Present(snap->IopsUtil); iops && iops->P95 >= 80) out.emplace_back("iopsHigh");
  return out;
}

std::vector<std::string> ComputeDatabaseFlags(bool active, int64_t cpu_cores, double mem_gb,
                                              const ServerMetricsSnapshot* snap) {
  auto out = ComputeServerFlags(active, cpu_cores, mem_gb, snap);
  if (active && snap != nullptr) {
    if (auto* disk = Present(snap->DiskUtil); disk && disk->P95 >= 80) out.emplace_back("storageHigh");
  }
  return out;
}

std::vector<std::string> ComputeLbFlags(bool active, int64_t backend_total, int64_t backends_available,
                                        const LbMetricsSnapshot* snap) {
  std::vector<std::string> out;
  if (!active) return out;
  if (backend_total == 0) {
    out.emplace_back("lbNoBackend");
  } else if (backend_total > 0 && backends_available == 0) {
    out.emplace_back("lbBackendDown");
  }
  if (snap != nullptr) {
    auto* conn = Present(snap->ActiveConn);
    auto* qps = Present(snap->Qps);
    bool traffic = (conn && conn->Max >= 2) || (qps && qps->Max >= 1);
    if ((conn || qps) && !traffic) out.emplace_back("lbIdle");
  }
  return out;
}

std::vector<std::string> ComputeEipBandwidthFlags(std::string_view charge_type, const EipMetricsSnapshot* snap) {
  std::vector<std::string> out;
  if (snap == nullptr || common::AsciiLower(charge_type).find("bandwidth") == std::string::npos) return out;
  if (auto* rate = Present(snap->OutRatePct); rate && rate->P95 < 20) out.emplace_back("eipBandwidthOver");
  return out;
}

std::vector<std::string> ComputeNatFlags(int64_t bound_addresses, const NatMetricsSnapshot* snap) {
  std::vector<std::string> out;
  const UsageUtil* port = snap ? Present(snap->PortAllocErr) : nullptr;
  const UsageUtil* drop = snap ? Present(snap->SessionDrop) : nullptr;
  const UsageUtil* thr = snap ? Present(snap->Throughput) : nullptr;
  const UsageUtil* conn = snap ? Present(snap->ConnActive) : nullptr;
  if (port && port->Sum > 0) out.emplace_back("natPortWait");
  if (drop && drop->Sum > 0) out.emplace_back("natConnFull");
  if (bound_addresses == 0 || (thr && thr->Max < 1'000'000 && conn && conn->Max < 10)) out.emplace_back("idleNat");
  return out;
}

std::vector<std::string> ComputeBucketFlags(const AccountBucket& bucket, const OssMetricsSnapshot* snap) {
  std::vector<std::string> out;
  if (common::AsciiLower(bucket.Acl).starts_with("public")) out.emplace_back("bucketPublic");
  if (bucket.ObjectCount == 0) {
    out.emplace_back("bucketEmpty");
    return out;
  }
  constexpr int64_t kColdBytes = 53'687'091'199;  // 50 GiB less one byte
  auto quiet = [](const UsageUtil& u) { return !u.Available || u.Sum < 1; };
  if (bucket.StandardBytes > kColdBytes && snap != nullptr && quiet(snap->OutBytes) && quiet(snap->Requests)) {
    out.emplace_back("bucketCold");
  }
  return out;
}

std::string_view AwsBillServiceCode(std::string_view type) {
  static const std::map<std::string_view, std::string_view> kCodes = {
      {base::kInvCompute, "AmazonEC2"}, {base::kInvVolume, "AmazonEC2"}, {base::kInvEip, "AmazonVPC"},
      {base::kInvNat, "AmazonEC2"},     {base::kInvRds, "AmazonRDS"},    {base::kInvLb, "AWSELB"},
      {base::kInvOss, "AmazonS3"},
  };
  auto it = kCodes.find(type);
  return it == kCodes.end() ? std::string_view() : it->second;
}

const DbMetricNames* DbMetricNamesOf(std::string_view provider) {
  static const std::map<std::string, DbMetricNames, std::less<>> kNames = {
      {"AlibabaCloud",
       {"acs_rds_dashboard::CpuUsage", "acs_rds_dashboard::MemoryUsage", "acs_rds_dashboard::DiskUsage",
        "acs_rds_dashboard::IOPSUsage", "acs_rds_dashboard::ConnectionUsage"}},
      {"AWS", {"AWS/RDS::CPUUtilization", "AWS/RDS::FreeableMemory", "AWS/RDS::FreeStorageSpace", "", ""}},
  };
  auto it = kNames.find(provider);
  return it == kNames.end() ? nullptr : &it->second;
}

const LbMetricNames* LbMetricNamesOf(std::string_view provider, std::string_view lb_kind) {
  using Kinds = std::map<std::string, LbMetricNames, std::less<>>;
  static const std::map<std::string, Kinds, std::less<>> kNames = {
      {"AlibabaCloud",
       {{"alb",
         {"acs_alb::LoadBalancerActiveConnection", "acs_alb::LoadBalancerQPS", "acs_alb::LoadBalancerInBits",
          "acs_alb::LoadBalancerOutBits", "acs_alb::LoadBalancerHealthyHostCount", "acs_alb::ConsumedLCUs"}}}},
      {"AWS",
       {{"alb",
         {"AWS/ApplicationELB::ActiveConnectionCount", "AWS/ApplicationELB::RequestCount", "",
          "AWS/ApplicationELB::ProcessedBytes", "AWS/ApplicationELB::HealthyHostCount",
          "AWS/ApplicationELB::ConsumedLCUs"}},
        {"nlb",
         {"AWS/NetworkELB::ActiveFlowCount", "", "", "AWS/NetworkELB::ProcessedBytes",
          "AWS/NetworkELB::HealthyHostCount", "AWS/NetworkELB::ConsumedLCUs"}}}},
  };
  auto p = kNames.find(provider);
  if (p == kNames.end()) return nullptr;
  auto k = p->second.find(lb_kind);
  return k == p->second.end() ? nullptr : &k->second;
}

const NatMetricNames* NatMetricNamesOf(std::string_view provider) {
  static const std::map<std::string, NatMetricNames, std::less<>> kNames = {
      {"AlibabaCloud",
       {"acs_nat_gateway::InBpsSum", "acs_nat_gateway::ErrorPortAllocationCount",
        "acs_nat_gateway::SessionActiveConnection", "acs_nat_gateway::SessionActiveConnectionWaterLever",
        "acs_nat_gateway::SessionNewConnection", "acs_nat_gateway::SessionNewConnectionWaterLever",
        "acs_nat_gateway::SessionLimitDropConnection"}},
      {"AWS",
       {"AWS/NATGateway::PeakBytesPerSecond", "AWS/NATGateway::ErrorPortAllocation",
        "AWS/NATGateway::ActiveConnectionCount", "", "AWS/NATGateway::ConnectionEstablishedCount", "",
        "AWS/NATGateway::PacketsDropCount"}},
  };
  auto it = kNames.find(provider);
  return it == kNames.end() ? nullptr : &it->second;
}

}  // namespace nurv::rbill
