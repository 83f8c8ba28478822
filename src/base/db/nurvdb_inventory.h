// Storage and queries of the resource inventory (resource_inventory).
//
// Every database failure is 1003 with the database's error as cause. The
// list reads go through the current-names view: an account renamed after
// its sync shows its current name (a deleted account the stored one).
// Filter ids, sort columns and flag names reach SQL only through fixed maps;
// unknown ones are ignored. Paged lists end their order with the id, so
// pages neither repeat nor skip rows.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/db/inventory_record.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

// Deletes the account's rows of the type and writes `rows` (batches of 50,
// each an upsert), in one transaction.
Status ReplaceResourceInventoryForAccountType(NurvDB& db, std::string_view account_id, std::string_view type,
                                              std::vector<ResourceInventory>& rows);
Result<std::vector<ResourceInventoryAgg>> SummarizeResourceInventoryByType(NurvDB& db, std::string_view user_id);
Result<std::vector<ResourceInventory>> ListInventoryForReport(NurvDB& db, std::string_view user_id,
                                                              const std::vector<std::string>& account_ids);
Result<std::vector<ResourceInventory>> ListResourceInventoryByType(NurvDB& db, std::string_view user_id,
                                                                   std::string_view type);
Result<std::vector<ResourceInventory>> ListResourceInventoryServers(NurvDB& db, std::string_view user_id);
Result<int64_t> CountOrphanResources(NurvDB& db, std::string_view user_id, std::string_view type);
Result<std::vector<ResourceInventory>> ListOrphanResources(NurvDB& db, std::string_view user_id,
                                                           std::string_view type);
// The zero time when the user has no server rows.
Result<common::Time> LatestInventorySyncedAt(NurvDB& db, std::string_view user_id);
Result<std::set<std::string>> DistinctInventoryAccountIds(NurvDB& db, std::string_view user_id);
// Currencies whose sum is exactly 0 are left out.
Result<std::map<std::string, double>> SumInventoryMonthPaymentByCurrency(NurvDB& db, std::string_view user_id,
                                                                         std::string_view type,
                                                                         std::string_view provider);
Result<InventoryFacets> GetInventoryFacets(NurvDB& db, std::string_view user_id, std::string_view type);
Result<std::optional<ResourceInventory>> GetResourceInventoryById(NurvDB& db, std::string_view user_id,
                                                                  std::string_view id);
Result<std::vector<ResourceInventory>> ListChildResourceInventory(NurvDB& db, std::string_view user_id,
                                                                  std::string_view account_id,
                                                                  std::string_view parent_id);
// (rows of the page, rows that pass the filters).
using InventoryPage = std::pair<std::vector<ResourceInventory>, int64_t>;
Result<InventoryPage> ListResourceInventoryPaged(NurvDB& db, std::string_view user_id, std::string_view type,
                                                 const ListInventoryServersReq* req);
Result<InventoryPage> ListResourceInventoryDisksPaged(NurvDB& db, std::string_view user_id,
                                                      const ListInventoryServersReq* req);

// The ordering expression of a payment converted by the rate of its
// currency (1 for a currency without one); rates and codes are bound.
Sql PaymentOrderExpr(const std::map<std::string, double>& rates);

}  // namespace nurv::base
