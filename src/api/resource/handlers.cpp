#include "api/resource/handlers.h"

#include <memory>
#include <string>

#include "api/resource/details.h"
#include "api/resource/lists.h"
#include "api/resource/stats.h"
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
void Detail(util::Routes& routes, const std::shared_ptr<const Handler>& h, std::string_view tail, std::string summary,
            F fn) {
  routes.POST<DetailReq, Resp>(Path(tail), std::move(summary))
      .Handle([h, fn](util::Call& c, const DetailReq& req, Resp& resp) -> Status { return fn(*h, c, req, resp); });
}

// Routes whose work is not built yet answer a coded system error saying so.
void NotBuilt(util::Routes& routes, std::string_view method, std::string path, std::string summary) {
  routes.Route<util::NoBody, util::OwnAnswerResp>(method, path, summary)
      .Handle([summary](util::Call&, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        return Fail(nerr::SysError(Error::Plain(summary + ": not built yet")));
      });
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

  const std::string acc = "/v1/nurv/prov/account/:accountId/resource";
  NotBuilt(routes, "GET", acc + "/servers/v2", "List account servers");
  NotBuilt(routes, "GET", acc + "/metrics/meta/:serviceCode", "List resource metrics");
  NotBuilt(routes, "POST", acc + "/metrics/v2", "Resource metric series");
  NotBuilt(routes, "POST", acc + "/metrics/last/v2", "Latest resource metrics");
  NotBuilt(routes, "GET", "/v1/nurv/prov/resource/servers/accounts", "List server accounts");
  List<ListInventoryServersResp>(routes, h, "/servers", "List servers", listInventoryServers);
  List<ListInventoryDatabasesResp>(routes, h, "/databases", "List databases", listInventoryDatabases);
  Detail<DatabaseDetailResp>(routes, h, "/databases/detail", "Database detail", getDatabaseDetail);
  Get<base::ServerStatsResp>(routes, h, "/databases/stats", "Database statistics", getDatabaseStats);
  List<ListInventoryLbsResp>(routes, h, "/loadbalancers", "List load balancers", listInventoryLbs);
  Get<base::ServerStatsResp>(routes, h, "/loadbalancers/stats", "Load balancer statistics", getLbStats);
  Detail<LbDetailResp>(routes, h, "/loadbalancers/detail", "Load balancer detail", getLbDetail);
  List<ListInventoryDisksResp>(routes, h, "/disks", "List disks", listInventoryDisks);
  Get<base::ServerStatsResp>(routes, h, "/disks/stats", "Disk statistics", getDiskStats);
  Detail<DiskDetailResp>(routes, h, "/disks/detail", "Disk detail", getDiskDetail);
  List<ListInventoryEipsResp>(routes, h, "/eips", "List elastic IPs", listInventoryEips);
  Get<base::ServerStatsResp>(routes, h, "/eips/stats", "Elastic IP statistics", getEipStats);
  Detail<EipDetailResp>(routes, h, "/eips/detail", "Elastic IP detail", getEipDetail);
  List<ListInventoryNatsResp>(routes, h, "/nats", "List NAT gateways", listInventoryNats);
  Get<base::ServerStatsResp>(routes, h, "/nats/stats", "NAT gateway statistics", getNatStats);
  Detail<NatDetailResp>(routes, h, "/nats/detail", "NAT gateway detail", getNatDetail);
  List<ListInventoryOssResp>(routes, h, "/oss", "List buckets", listInventoryOss);
  Get<base::ServerStatsResp>(routes, h, "/oss/stats", "Bucket statistics", getOssStats);
  Detail<OssDetailResp>(routes, h, "/oss/detail", "Bucket detail", getOssDetail);
  Get<base::ServerStatsResp>(routes, h, "/servers/stats", "Server statistics", getServerStats);
  Detail<ServerDetailResp>(routes, h, "/servers/detail", "Server detail", getServerDetail);
  Get<base::ListResourceSummaryResp>(routes, h, "/summary", "Resource summary", listResourceSummary);
  Get<base::InventoryFacetsResp>(routes, h, "/facets", "Inventory facets", getInventoryFacets);
}

}  // namespace nurv::api::resource
