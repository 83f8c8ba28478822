// The list, summary and facets routes' handlers.
#pragma once

#include "api/resource/rows.h"
#include "base/db/inventory_api.h"
#include "error/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::api::util {
class Call;
}
namespace nurv::base {
struct Account;
class Provider;
struct ReqMeta;
}  // namespace nurv::base
namespace nurv::common {
class ZonedTime;
}

namespace nurv::api::resource {

struct Handler;
struct paymentConv;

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

// The first bill's current payment of the account's bills under the service
// codes (and product families) in the month, in the converter's currency;
// none without codes, on failure or without a bill.
std::optional<double> categoryBillCost(const base::ReqMeta& meta, const base::Account& account,
                                       base::Provider& provider, const std::vector<std::string>& codes,
                                       const std::vector<std::string>& families, std::string_view month,
                                       const paymentConv& pc);
// YYYY-MM of the calendar month before the time's month.
std::string PrevMonth(const common::ZonedTime& now);

// The caller's user id (the token's).
std::string CallerId(const util::Call& c);

}  // namespace nurv::api::resource
