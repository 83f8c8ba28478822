#include "provider/tencent/resource/cvm_metrics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "base/resource/metrics.h"
#include "common/round.h"
#include "common/time_period.h"

namespace nurv::provider::tencent {

namespace {

CvmMetric Entry(const char* name, const char* cn, const char* en, const char* group_by, const char* unit) {
  return {std::string("QCE/CVM::") + name, "QCE/CVM", name, cn, en, group_by, unit};
}

}  // namespace

const std::vector<CvmMetric>& CvmMetricsCatalogue() {
  static const std::vector<CvmMetric> list = {
      Entry("CpuUsage", "CPU 利用率", "CPU Utilization", "", "%"),
      Entry("MemUsage", "内存利用率", "Memory Utilization", "", "%"),
      Entry("CvmDiskUsage", "磁盘利用率", "Disk Utilization", "device", "%"),
      Entry("WanOuttraffic", "公网带宽(出)", "Public Bandwidth(Out)", "ip", "Mbps"),
      Entry("WanIntraffic", "公网带宽(入)", "Public Bandwidth(In)", "ip", "Mbps"),
      Entry("LanOuttraffic", "内网带宽(出)", "Private Bandwidth(Out)", "", "Mbps"),
      Entry("LanIntraffic", "内网带宽(入)", "Private Bandwidth(In)", "", "Mbps"),
      Entry("Vmconn", "CVM 同时连接数", "CVM Concurrent Connection", "", ""),
  };
  return list;
}

const CvmMetric* FindCvmMetric(std::string_view id) {
  for (const auto& m : CvmMetricsCatalogue()) {
    if (m.Id == id) return &m;
  }
  return nullptr;
}

std::optional<int> MonitorPeriod(const nurv::common::ZonedTime& start, const nurv::common::ZonedTime& end) {
  int64_t span = end.UnixSec() - start.UnixSec();
  if (span > 4800 * 3600) return std::nullopt;
  return span > 720 * 3600 ? 86400 : 3600;
}

std::string MonitorTime(const nurv::common::ZonedTime& t) {
  auto f = t.Calendar();
  int off = f.offset;
  char sign = off < 0 ? '-' : '+';
  off = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", static_cast<long long>(f.year), f.month,
                f.day, f.hour, f.minute, f.second, sign, off / 3600, (off % 3600) / 60);
  return buf;
}

Result<base::MetricsSet> GetCvmMetricsSeries(const cloud::tencent::Client& client,
                                             const std::vector<std::string>& known_regions, const CvmSeriesReq& req) {
  // The region comes from a request: only a known one may reach a client.
  if (std::find(known_regions.begin(), known_regions.end(), req.Region) == known_regions.end()) {
    return Fail(Error::Plain("unknown region \"" + req.Region + "\""));
  }
  const CvmMetric* m = FindCvmMetric(req.MetricId);
  if (m == nullptr) return Fail(Error::Plain("bad metrics id"));
  auto start = nurv::common::StringToTime(req.Start);
  if (!start) return Fail(start.error());
  auto end = nurv::common::StringToTime(req.End);
  if (!end) return Fail(end.error());

  bool en = req.Language == "en";
  base::MetricsSet set;
  set.MetricsName = en ? m->DescEN : m->DescCN;
  set.Description = set.MetricsName;
  set.ValueType = en ? "Avg" : "平均值";
  bool mbps = m->Unit == "Mbps";
  set.Unit = mbps ? "kbps" : m->Unit;
  auto period = MonitorPeriod(*start, *end);
  if (!period) return set;

  nlohmann::json body = {
      {"Namespace", m->Namespace},
      {"MetricName", m->MetricsName},
      {"Instances", {{{"Dimensions", {{{"Name", "InstanceId"}, {"Value", req.InstanceId}}}}}}},
      {"Period", *period},
      {"StartTime", MonitorTime(*start)},
      {"EndTime", MonitorTime(*end)}};
  auto points = client.GetMonitorData(req.Region, body.dump());
  if (!points) return Fail(points.error());
  set.Period = std::to_string(points->Period);
  for (const auto& p : points->Points) {
    for (size_t i = 0; i < p.Timestamps.size(); ++i) {
      double v = i < p.Values.size() ? p.Values[i] : 0;
      if (auto st = set.AddData(req.InstanceId, std::to_string(p.Timestamps[i]), v, 2); !st) return Fail(st.error());
    }
  }
  if (mbps) {
    for (auto& series : set.MetricsList) {
      for (auto& v : series.Values) v = nurv::common::RoundFloat64(v * 1000, 2);
    }
  }
  return set;
}

}  // namespace nurv::provider::tencent
