// CloudStatus: the public service-health page of one cloud for one location
// (the services it reports on, in which regions, and the incidents it
// published), as the status documents of the reference data carry it.
//
// Thread safety: plain values. The reference-data entry hands records out
// shared and read-only and replaces them whole on refresh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::offer::pkg {

struct CloudStatusRegion {
  std::string RegionCode;
  std::string RegionName;
  static void Describe(common::RecordBuilder<CloudStatusRegion>& b);
};

struct CloudStatusService {
  std::string ServiceCode;
  std::string ServiceName;
  std::vector<CloudStatusRegion> RegionList;
  static void Describe(common::RecordBuilder<CloudStatusService>& b);
};

struct EventUpdate {
  std::string Id;
  std::string PublishTime;
  std::string Content;
  static void Describe(common::RecordBuilder<EventUpdate>& b);
};

// Where an event belongs: one day, one service, one region.
struct EventMeta {
  std::string Date;  // YYYY-MM-DD
  std::string ServiceCode;
  std::string ServiceName;
  std::string RegionCode;
  std::string RegionName;
  static void Describe(common::RecordBuilder<EventMeta>& b);
};

struct Event {
  std::string Id;
  std::string Title;
  std::string Level;
  std::string StartTime;  // "2024-05-01 08:30:00"
  std::string RecoveryTime;
  std::string PublishTime;
  std::vector<EventUpdate> Updates;
  EventMeta Meta;
  static void Describe(common::RecordBuilder<Event>& b);
};

struct CloudStatus {
  std::string Provider;  // "AlibabaCloud", "HuaweiCloud", "TencentCloud" or "unknown"
  std::string Location;  // "china", "global" or "unknown"
  std::vector<CloudStatusService> ServiceList;
  std::vector<Event> EventList;
  static void Describe(common::RecordBuilder<CloudStatus>& b);

  // The first service with exactly this code; null when none.
  const CloudStatusService* GetCloudStatusService(std::string_view service_code) const;
  // The events of one day and service, in list order (exact comparisons).
  std::vector<const Event*> ListEventsByService(std::string_view date, std::string_view service_code) const;
  std::vector<const Event*> ListEventsByServiceAndRegion(std::string_view date, std::string_view service_code,
                                                         std::string_view region_code) const;
};

}  // namespace nurv::offer::pkg
