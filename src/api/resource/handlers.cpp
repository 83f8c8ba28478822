#include "api/resource/handlers.h"

#include <memory>
#include <string>

#include "api/resource/lists.h"
#include "api/resource/shared.h"
#include "api/util/route.h"
#include "error/nerr.h"
#include "global/entries.h"

namespace nurv::api::resource {

namespace {

constexpr std::string_view kRes = "/v1/nurv/prov/resources";

std::string Path(std::string_view tail) { return std::string(kRes) + std::string(tail); }

// A route whose handler takes the handler record and the request body.
template <class Resp, class F>
void List(util::Routes& routes, const std::shared_ptr<const Handler>& h, std::string_view tail, std::string summary,
          F fn) {
  routes.POST<ListReq, Resp>(Path(tail), std::move(summary))
      .LenientBody()
      .Handle([h, fn](util::Call& c, const ListReq& req, Resp& resp) -> Status { return fn(*h, c, req, resp); });
}

template <class Resp, class F>
void Get(util::Routes& routes, const std::shared_ptr<const Handler>& h, std::string_view tail, std::string summary,
         F fn) {
  routes.GET<util::NoBody, Resp>(Path(tail), std::move(summary))
      .Handle([h, fn](util::Call& c, const util::NoBody&, Resp& resp) -> Status { return fn(*h, c, resp); });
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  auto h = std::make_shared<const Handler>(Handler{entries.NurvDb, entries.OfferEntry});
  util::Routes routes(router, util::RouteEnv::From(entries), "resource");

  List<ListInventoryServersResp>(routes, h, "/servers", "List servers", listInventoryServers);
  List<ListInventoryDatabasesResp>(routes, h, "/databases", "List databases", listInventoryDatabases);
  List<ListInventoryLbsResp>(routes, h, "/loadbalancers", "List load balancers", listInventoryLbs);
  List<ListInventoryDisksResp>(routes, h, "/disks", "List disks", listInventoryDisks);
  List<ListInventoryEipsResp>(routes, h, "/eips", "List elastic IPs", listInventoryEips);
  List<ListInventoryNatsResp>(routes, h, "/nats", "List NAT gateways", listInventoryNats);
  List<ListInventoryOssResp>(routes, h, "/oss", "List buckets", listInventoryOss);
  Get<base::ListResourceSummaryResp>(routes, h, "/summary", "Resource summary", listResourceSummary);
  Get<base::InventoryFacetsResp>(routes, h, "/facets", "Inventory facets", getInventoryFacets);
}

}  // namespace nurv::api::resource
