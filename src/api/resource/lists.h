// The list, summary and facets routes' handlers.
#pragma once

#include "api/resource/rows.h"
#include "base/db/inventory_api.h"
#include "error/error.h"

namespace nurv::api::util {
class Call;
}

namespace nurv::api::resource {

struct Handler;

using ListReq = base::ListInventoryServersReq;
Status listInventoryServers(const Handler& h, util::Call& c, const ListReq& req, ListInventoryServersResp& resp);
Status listInventoryDatabases(const Handler& h, util::Call& c, const ListReq& req, ListInventoryDatabasesResp& resp);
Status listInventoryDisks(const Handler& h, util::Call& c, const ListReq& req, ListInventoryDisksResp& resp);
Status listInventoryEips(const Handler& h, util::Call& c, const ListReq& req, ListInventoryEipsResp& resp);
Status listInventoryNats(const Handler& h, util::Call& c, const ListReq& req, ListInventoryNatsResp& resp);
Status listInventoryOss(const Handler& h, util::Call& c, const ListReq& req, ListInventoryOssResp& resp);
Status listInventoryLbs(const Handler& h, util::Call& c, const ListReq& req, ListInventoryLbsResp& resp);

Status listResourceSummary(const Handler& h, util::Call& c, base::ListResourceSummaryResp& resp);
Status getInventoryFacets(const Handler& h, util::Call& c, base::InventoryFacetsResp& resp);

// The caller's user id (the token's).
std::string CallerId(const util::Call& c);

}  // namespace nurv::api::resource
