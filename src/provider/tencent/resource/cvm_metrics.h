// CVM utilisation read live from Tencent Cloud's monitoring service: the
// metric catalogue the system offers, the window and period rules of a
// series request, and the series itself.
//
// Thread safety: the catalogue is immutable; the functions are pure apart
// from the one call they make.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/tencent/api.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::base {
struct MetricsSet;
}  // namespace nurv::base

namespace nurv::provider::tencent {

struct CvmMetric {
  std::string Id;  // "QCE/CVM::" + MetricsName
  std::string Namespace;
  std::string MetricsName;
  std::string DescCN, DescEN, GroupBy, Unit;
};

// The eight metrics, in the order they are offered.
const std::vector<CvmMetric>& CvmMetricsCatalogue();
// The entry of exactly this id, or null.
const CvmMetric* FindCvmMetric(std::string_view id);

// The sampling period of a series from start to end: 3600 s, 86400 s past
// 720 hours, and none past 4800 hours (no call is made then).
std::optional<int> MonitorPeriod(const nurv::common::ZonedTime& start, const nurv::common::ZonedTime& end);
// RFC 3339 with whole seconds and the numeric offset of the time's own zone
// ("+08:00", also "+00:00" for UTC).
std::string MonitorTime(const nurv::common::ZonedTime& t);

struct CvmSeriesReq {
  std::string Region;      // the resource's region code
  std::string InstanceId;  // the resource id
  std::string MetricId;    // a catalogue id
  std::string Start, End;  // StringToTime forms
  std::string Language;    // "en" for English names, else Chinese
};

// One metric's series of one instance. The region must be one of
// known_regions (the provider's regions of the reference data) before any
// call is made. Mbps values are answered as kbps (times 1000).
Result<base::MetricsSet> GetCvmMetricsSeries(const cloud::tencent::Client& client,
                                             const std::vector<std::string>& known_regions, const CvmSeriesReq& req);

}  // namespace nurv::provider::tencent
