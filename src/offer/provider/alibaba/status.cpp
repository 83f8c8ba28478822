// The Alibaba Cloud status reader: the public status pages of both sites,
// region by region, turned into one status record per site.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>

#include "common/json_in.h"
#include "error/nerr.h"
#include "http/client.h"
#include "offer/provider/alibaba/alibaba.h"
#include "offer/provider/fetch.h"
#include "platform/boot/cursor.h"

namespace nurv::offer::provider::alibaba {
namespace {

constexpr std::string_view kUnsupported = "unsupported location for AlibabaCloud";

// Unix milliseconds in the process's local time zone.
std::string LocalText(int64_t ms, const char* format) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  char buf[32];
  size_t n = std::strftime(buf, sizeof(buf), format, &tm);
  return std::string(buf, n);
}
std::string DateText(int64_t ms) { return LocalText(ms, "%Y-%m-%d"); }
std::string TimeText(int64_t ms) { return LocalText(ms, "%Y-%m-%d %H:%M:%S"); }

std::string Str(common::JsonIn v) {
  if (!v.valid()) return {};
  if (v.IsString()) return v.GetString();
  if (v.IsNumber()) return v.Dump();
  return {};
}
int64_t Int(common::JsonIn v) {
  if (!v.valid() || !v.IsNumber()) return 0;
  return static_cast<int64_t>(v.GetDouble());
}
common::JsonIn Member(common::JsonIn v, std::string_view key) {
  return v.valid() && v.IsObject() ? v.Find(key) : common::JsonIn();
}

struct Inner {
  std::string ServiceCode, ServiceName, RegionCode, RegionName;
};

}  // namespace

Result<std::string> StatusManager::Get(std::string_view location, const std::string& url) const {
  http::ClientRequest req;
  req.url = url;
  req.headers = {{"Accept-Language", location == "china" ? "zh" : "en"}};
  req.timeout = std::chrono::seconds(kDumpRequestTimeoutSeconds);
  req.max_response_bytes = 64 * 1024 * 1024;
  auto resp = SharedClient().Do(req);
  if (!resp) return Fail(resp.error());
  if (resp->status != 200) return Fail(Error::Plain(fmt::format("{}: HTTP {}", http::RedactUrl(url), resp->status)));
  return std::move(resp->body);
}

Result<std::map<std::string, std::string>> StatusManager::ListServiceMap(std::string_view location,
                                                                         const std::string& region_id) const {
  if (location != "china" && location != "global") return Fail(nerr::Wrap(Error::Plain(std::string(kUnsupported))));
  std::string base = location == "china" ? china_base : global_base;
  std::string url = base + "/api/status/listProductForAllTypeInRegion?regionId=" + region_id;
  auto body = Get(location, url);
  if (!body) {
    spdlog::warn("Failed to read from remote endpoint while reading regions from AlibabaCloud url={} error={}",
                 http::RedactUrl(url), body.error().Text());
    return Fail(nerr::Wrap(body.error()));
  }
  auto doc = common::JsonDoc::Parse(*body);
  if (!doc || !doc->root().IsObject()) {
    Error err = doc ? Error::Plain("answer is not an object") : doc.error();
    spdlog::warn("Failed to unmarshal response body while read service lis raw of AlibabaCloud url={} error={}",
                 http::RedactUrl(url), err.Text());
    return Fail(nerr::Wrap(err));
  }
  std::map<std::string, std::string> out;
  common::JsonIn data = Member(doc->root(), "data");
  if (data.valid() && data.IsArray()) {
    for (size_t i = 0; i < data.size(); ++i) {
      common::JsonIn products = Member(data.at(i), "productList");
      if (!products.valid() || !products.IsArray()) continue;
      for (size_t j = 0; j < products.size(); ++j) {
        common::JsonIn p = products.at(j);
        out[Str(Member(p, "productId"))] = Str(Member(p, "productName"));
      }
    }
  }
  return out;
}

Result<std::string> StatusManager::ListStatusRaw(std::string_view location, const std::string& region_id,
                                                 int days_before) const {
  if (location != "china" && location != "global") return Fail(nerr::Wrap(Error::Plain(std::string(kUnsupported))));
  int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::string url = location == "china" ? china_base + "/api/status/listProductStatusInPeriod"
                                        : global_base + "/api/status/listProductStatusInPeriodInternational";
  url += fmt::format("?regionId={}&endTime={}&numOfDay={}", region_id, now_ms, days_before);
  auto body = Get(location, url);
  if (!body) {
    spdlog::warn("Failed to read from remote endpoint while listing status from AlibabaCloud url={} error={}",
                 http::RedactUrl(url), body.error().Text());
    return Fail(nerr::Wrap(body.error()));
  }
  return body;
}

Result<pkg::CloudStatus> StatusManager::ListStatusHistory(platform::Cursor&, int days_before,
                                                          std::string_view location) const {
  if (location != "china" && location != "global") return Fail(nerr::Wrap(Error::Plain(std::string(kUnsupported))));
  auto regions = ListRegions(location);
  if (!regions) {
    spdlog::warn("Failed to list regions error={}", regions.error().Text());
    return Fail(nerr::Wrap(regions.error()));
  }
  // Region id to name, as listed (blanks kept).
  std::map<std::string, std::string> region_map;
  {
    auto doc = common::JsonDoc::Parse(RegionListing(location));
    if (!doc) return Fail(nerr::Wrap(doc.error()));
    common::JsonIn data = Member(doc->root(), "data");
    for (size_t i = 0; data.valid() && data.IsArray() && i < data.size(); ++i) {
      common::JsonIn list = Member(data.at(i), "regionList");
      for (size_t j = 0; list.valid() && list.IsArray() && j < list.size(); ++j) {
        region_map[Str(Member(list.at(j), "regionId"))] = Str(Member(list.at(j), "regionName"));
      }
    }
  }

  std::map<std::string, std::map<std::string, Inner>> products;
  std::map<std::string, std::string> last_name;  // product id -> name filed with the last region
  pkg::CloudStatus out;
  out.Provider = "AlibabaCloud";
  out.Location = location;
  for (const auto& [region_id, region_name] : region_map) {
    auto services = ListServiceMap(location, region_id);
    if (!services) {
      spdlog::warn("Failed to list service map error={}", services.error().Text());
      return Fail(nerr::Wrap(services.error()));
    }
    for (const auto& [pid, pname] : *services) {
      products[pid][region_id] = Inner{pid, pname, region_id, region_name};
      last_name[pid] = pname;
    }
    auto raw = ListStatusRaw(location, region_id, days_before);
    if (!raw) return Fail(raw.error());
    auto doc = common::JsonDoc::Parse(*raw);
    if (!doc || !doc->root().IsObject()) {
      Error err = doc ? Error::Plain("answer is not an object") : doc.error();
      spdlog::warn("Failed to unmarshal response body while list status of AlibabaCloud error={}", err.Text());
      return Fail(nerr::Wrap(err));
    }
    common::JsonIn success = Member(doc->root(), "success");
    if (!success.valid() || success.type() != common::JsonIn::Type::Bool || !success.GetBool()) {
      spdlog::warn("Failed to list status of AlibabaCloud");
      return Fail(nerr::Wrap(Error::Plain("Failed to list status of AlibabaCloud")));
    }
    common::JsonIn days = Member(doc->root(), "data");
    for (size_t d = 0; days.valid() && days.IsArray() && d < days.size(); ++d) {
      common::JsonIn day = days.at(d);
      std::string date = DateText(Int(Member(day, "date")));
      common::JsonIn detail = Member(day, "productStatusDetail");
      common::JsonIn details = Member(detail, "eventDetails");
      common::JsonIn statuses = Member(detail, "productStatus");
      if (!statuses.valid() || !statuses.IsObject()) continue;
      statuses.ForEachMember([&](std::string_view pid, common::JsonIn entries) {
        for (size_t k = 0; entries.IsArray() && k < entries.size(); ++k) {
          common::JsonIn st = entries.at(k);
          pkg::Event ev;
          int64_t event_id = Int(Member(st, "eventId"));
          ev.Id = std::to_string(event_id);
          ev.Level = Str(Member(st, "impactLevel"));
          ev.StartTime = TimeText(Int(Member(st, "startTime")));
          int64_t recovery = Int(Member(st, "recoveryTime"));
          if (recovery > 0) ev.RecoveryTime = TimeText(recovery);
          common::JsonIn ed = Member(details, std::to_string(event_id));
          if (ed.valid() && ed.IsObject()) {
            ev.Title = Str(Member(ed, "title"));
            ev.PublishTime = ev.StartTime;
            common::JsonIn updates = Member(ed, "eventUpdates");
            for (size_t u = 0; updates.valid() && updates.IsArray() && u < updates.size(); ++u) {
              common::JsonIn up = updates.at(u);
              ev.Updates.push_back({std::to_string(Int(Member(up, "id"))), TimeText(Int(Member(up, "publishTime"))),
                                    Str(Member(up, "content"))});
            }
          }
          ev.Meta.Date = date;
          ev.Meta.ServiceCode = pid;
          auto it = services->find(std::string(pid));
          if (it != services->end()) ev.Meta.ServiceName = it->second;
          ev.Meta.RegionCode = region_id;
          ev.Meta.RegionName = region_name;
          out.EventList.push_back(std::move(ev));
        }
        return true;
      });
    }
  }
  for (const auto& [pid, by_region] : products) {
    pkg::CloudStatusService svc;
    svc.ServiceCode = pid;
    svc.ServiceName = last_name[pid];
    for (const auto& [rid, inner] : by_region) svc.RegionList.push_back({inner.RegionCode, inner.RegionName});
    out.ServiceList.push_back(std::move(svc));
  }
  return out;
}

Result<StatusPair> StatusManager::ListStatus(platform::Cursor& cursor, int days_before) const {
  auto china = ListStatusHistory(cursor, days_before, "china");
  if (!china) return Fail(nerr::Wrap(china.error()));
  auto global = ListStatusHistory(cursor, days_before, "global");
  if (!global) return Fail(nerr::Wrap(global.error()));
  return StatusPair{std::move(*china), std::move(*global)};
}

}  // namespace nurv::offer::provider::alibaba
