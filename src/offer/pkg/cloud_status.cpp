#include "offer/pkg/cloud_status.h"

namespace nurv::offer::pkg {

void CloudStatusRegion::Describe(common::RecordBuilder<CloudStatusRegion>& b) {
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
}

void CloudStatusService::Describe(common::RecordBuilder<CloudStatusService>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, RegionList, "regionList");
}

void EventUpdate::Describe(common::RecordBuilder<EventUpdate>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, PublishTime, "publishTime");
  NURV_FIELD(b, Content, "content");
}

void EventMeta::Describe(common::RecordBuilder<EventMeta>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
}

void Event::Describe(common::RecordBuilder<Event>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Title, "title");
  NURV_FIELD(b, Level, "level");
  NURV_FIELD(b, StartTime, "startTime");
  NURV_FIELD(b, RecoveryTime, "recoveryTime");
  NURV_FIELD(b, PublishTime, "publishTime");
  NURV_FIELD(b, Updates, "updates");
  NURV_FIELD(b, Meta, "meta");
}

void CloudStatus::Describe(common::RecordBuilder<CloudStatus>& b) {
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, ServiceList, "serviceList");
  NURV_FIELD(b, EventList, "eventList");
}

const CloudStatusService* CloudStatus::GetCloudStatusService(std::string_view service_code) const {
  for (const auto& s : ServiceList) {
    if (s.ServiceCode == service_code) return &s;
  }
  return nullptr;
}

std::vector<const Event*> CloudStatus::ListEventsByService(std::string_view date,
                                                           std::string_view service_code) const {
  std::vector<const Event*> out;
  for (const auto& e : EventList) {
    if (e.Meta.Date == date && e.Meta.ServiceCode == service_code) out.push_back(&e);
  }
  return out;
}

std::vector<const Event*> CloudStatus::ListEventsByServiceAndRegion(std::string_view date,
                                                                    std::string_view service_code,
                                                                    std::string_view region_code) const {
  std::vector<const Event*> out;
  for (const auto* e : ListEventsByService(date, service_code)) {
    if (e->Meta.RegionCode == region_code) out.push_back(e);
  }
  return out;
}

}  // namespace nurv::offer::pkg
