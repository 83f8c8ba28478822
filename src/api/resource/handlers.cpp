#include "api/resource/handlers.h"

#include <memory>
#include <string>

#include "api/resource/details.h"
#include "api/resource/lists.h"
#include "api/resource/metrics.h"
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

template <class Resp, class F>
void Get(util::Routes& routes, const std::shared_ptr<const Handler>& h, std::string_view tail, std::string summary,
         F fn) {
  routes.GET<util::NoBody, Resp>(Path(tail), std::move(summary))
      .Handle([h, fn](util::Call& c, const util::NoBody&, Resp& resp) -> Status { return fn(*h, c, resp); });
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the main database no route could work.
  if (!entries.NurvDb) return;
  auto h = std::make_shared<const Handler>(Handler{entries.NurvDb, entries.OfferEntry});
  util::Routes routes(router, util::RouteEnv::From(entries), "resource");

  const std::string acc = "/v1/nurv/prov/account/:accountId/resource";
  routes.GET<util::NoBody, base::ListAccountServersRespV2>(acc + "/servers/v2", "List account servers")
      .Handle([h](util::Call& c, const util::NoBody&, base::ListAccountServersRespV2& resp) -> Status {
        return listAccountServersV2(*h, c, resp);
      });
  routes.GET<util::NoBody, base::ListResourceMetricsMetaResp>(acc + "/metrics/meta/:serviceCode", "List resource metrics")
      .Handle([h](util::Call& c, const util::NoBody&, base::ListResourceMetricsMetaResp& resp) -> Status {
        return listResourceMetricsMetaV2(*h, c, resp);
      });
  routes.POST<base::GetResourceMetricsReqV2, base::GetResourceMetricsRespV2>(acc + "/metrics/v2", "Resource metric series")
      .Handle([h](util::Call& c, const base::GetResourceMetricsReqV2& req, base::GetResourceMetricsRespV2& resp)
                  -> Status { return getResourceMetricsV2(*h, c, req, resp); });
  routes
      .POST<base::GetResourceMetricsLastReqV2, base::GetResourceMetricsLastRespV2>(acc + "/metrics/last/v2",
                                                                                  "Latest resource metrics")
      .Handle([h](util::Call& c, const base::GetResourceMetricsLastReqV2& req,
                  base::GetResourceMetricsLastRespV2& resp) -> Status { return getResourceMetricsLastV2(*h, c, req, resp); });
  routes.GET<util::NoBody, ListProvServerAccountResp>("/v1/nurv/prov/resource/servers/accounts", "List server accounts")
      .Handle([h](util::Call& c, const util::NoBody&, ListProvServerAccountResp& resp) -> Status {
        return listProvServerAccounts(*h, c, resp);
      });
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
