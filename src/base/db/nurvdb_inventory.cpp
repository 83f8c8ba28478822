#include "base/db/nurvdb_inventory.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/db/nurvdb_util.h"
#include "common/json_writer.h"
#include "error/nerr.h"

namespace nurv::base {

using dbutil::Wrap;

namespace {

constexpr size_t kInventoryBatch = 50;

constexpr AllowedColumn kInventoryFilterCols[] = {
    {"account", "account_name"}, {"provider", "provider"},  {"regionName", "region_name"},
    {"spec", "instance_type_code"}, {"status", "status"},   {"chargeType", "charge_type"},
    {"os", "os"},                 {"group", "group_name"},   {"engine", "instance_family"},
};

// Sort keys a request may name, with the expression each orders by.
struct SortExpr {
  std::string_view key;
  SqlLiteral expr;
};
constexpr SortExpr kInventorySortCols[] = {
    {"alias", R"("name")"},
    {"account", R"("account_name")"},
    {"regionName", R"("region_name")"},
    {"spec", R"("instance_type_code")"},
    {"status", R"("status")"},
    {"chargeType", R"("charge_type")"},
    {"totalDiskGB", R"("total_disk_gb")"},
    {"cpuUtil", R"(("metrics"->'cpuUtil'->>'avg')::float)"},
    {"memUtil", R"(("metrics"->'memUtil'->>'avg')::float)"},
    {"diskUtil", R"(("metrics"->'diskUtil'->>'avg')::float)"},
};

bool ValidInventoryFlag(std::string_view flag) {
  static constexpr std::array<std::string_view, 18> kFlags = {
      "lbIdle",     "memHigh",     "memOver",     "stopped",     "cpuOver",     "idleEip",
      "idleNat",    "iopsHigh",    "bucketCold",  "orphanDisk",  "natConnFull", "natPortWait",
      "storageHigh", "bucketEmpty", "lbNoBackend", "bucketPublic", "lbBackendDown", "eipBandwidthOver"};
  return std::find(kFlags.begin(), kFlags.end(), flag) != kFlags.end();
}

// One rule for lists, summaries and reports alike: an attached disk is left
// out only when its detail says it is a system disk.
constexpr char kNotAttachedSystemDisk[] =
    R"(NOT ("type" = 'block.volume' AND COALESCE("detail"->>'isSystem', '') = 'true' AND COALESCE("attached_to", '') <> ''))";
// The most rows one list page holds.
constexpr int64_t kMaxInventoryPage = 1000;
constexpr char kOrphan[] = R"(COALESCE("attached_to", '') = '')";

// The record's columns, quoted, in declaration order; for the view's source
// each is taken from the inventory, but account_name from the account.
Sql InventoryColumns(bool view_source) {
  Sql out;
  bool first = true;
  for (const auto& f : common::DescOf<ResourceInventory>().fields) {
    if (f.Has(common::kNoColumn)) continue;
    if (!first) out.Add(",");
    first = false;
    if (!view_source) {
      out.Ident(Column::Of(f));
    } else if (f.column == "account_name") {
      out.Add(R"(COALESCE(current_account."name", inventory."account_name") AS "account_name")");
    } else {
      out.Add("inventory.").Ident(Column::Of(f));
    }
  }
  return out;
}

// The inventory with the current names of its accounts, under the table's
// own name, so conditions and orders read it as they would the table.
const Sql& CurrentNamesView() {
  static const Sql view = [] {
    Sql v("(SELECT ");
    v.Add(InventoryColumns(true));
    v.Add(R"( FROM "resource_inventory" AS inventory LEFT JOIN "accounts" AS current_account ON )"
          R"(current_account."id" = inventory."account_id" AND current_account."user_id" = inventory."user_id") AS "resource_inventory")");
    return v;
  }();
  return view;
}

struct Select {
  std::vector<Sql> where;
  Sql order;  // may carry bound values (payment rates)
  int64_t limit = -1;
  int64_t offset = -1;
};

Sql Body(const Select& s) {
  Sql out(" FROM ");
  out.Add(CurrentNamesView());
  Sql cond = And(s.where);
  if (!cond.empty()) out.Add(" WHERE ").Add(cond);
  return out;
}

Result<std::vector<ResourceInventory>> ReadRows(NurvDB& db, const Select& s) {
  Sql stmt("SELECT ");
  stmt.Add(InventoryColumns(false)).Add(Body(s));
  if (!s.order.empty()) stmt.Add(" ORDER BY ").Add(s.order);
  if (s.limit >= 0) stmt.Add(" LIMIT ").BindValue(s.limit);
  if (s.offset > 0) stmt.Add(" OFFSET ").BindValue(s.offset);
  auto rows = db.GetDBRaw().Exec(stmt);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return Wrap(Session::Decode<ResourceInventory>(*rows));
}

Result<int64_t> CountRows(NurvDB& db, const Select& s) {
  Sql stmt("SELECT count(*)");
  stmt.Add(Body(s));
  auto rows = db.GetDBRaw().Exec(stmt);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return Wrap(rows->Int(0, 0));
}

std::string OneElementJson(std::string_view key, std::string_view value, bool object) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginArray();
  if (object) {
    w.BeginObject();
    w.Key(key);
  }
  w.String(value);
  if (object) w.EndObject();
  w.EndArray();
  return out;
}

// The list query's conditions: the user's rows of the type, then the
// request's filters and search.
std::vector<Sql> ListConditions(std::string_view user_id, std::string_view type, const ListInventoryServersReq* req) {
  std::vector<Sql> where{Eq("user_id", user_id), Eq("type", type)};
  if (req == nullptr) return where;
  for (const auto& f : req->ColumnFilters) {
    if (f.Value.empty()) continue;
    if (f.Id == "flags" || f.Id == "tags") {
      bool flags = f.Id == "flags";
      Sql any;
      for (const auto& v : f.Value) {
        if (flags ? !ValidInventoryFlag(v) : v.empty()) continue;
        if (!any.empty()) any.Add(" OR ");
        any.Add(flags ? SqlLiteral(R"("flags" @> )") : SqlLiteral(R"("tags" @> )")).BindValue(OneElementJson("key", v, !flags)).Add("::jsonb");
      }
      if (!any.empty()) where.push_back(std::move(any));
      continue;
    }
    if (auto col = LookupColumn(f.Id, kInventoryFilterCols)) where.push_back(In(*col, f.Value));
  }
  if (!req->GlobalFilter.empty()) {
    // The text is matched literally: its own % and _ are no wildcards.
    std::string pattern = "%";
    for (char ch : req->GlobalFilter) {
      if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
      pattern += ch;
    }
    pattern += '%';
    where.push_back(Sql(R"("name" ILIKE ? ESCAPE '\' OR "native_id" ILIKE ? ESCAPE '\' OR "account_name" ILIKE ? ESCAPE '\')",
                        pattern, pattern, pattern));
  }
  return where;
}

Result<InventoryPage> Paged(NurvDB& db, std::string_view user_id, std::string_view type,
                            const ListInventoryServersReq* req, bool disks) {
  Select s;
  s.where = ListConditions(user_id, type, req);
  if (disks) s.where.push_back(Sql(kNotAttachedSystemDisk));
  auto total = CountRows(db, s);
  if (!total) return Fail(total.error());
  s.order = disks ? Sql(R"("size_gb" desc, "name" asc, "id" asc)") : Sql(R"("account_name" asc, "name" asc, "id" asc)");
  if (req != nullptr && req->Sort && !req->Sort->Column.empty()) {
    SqlLiteral dir = req->Sort->Desc ? SqlLiteral(" desc") : SqlLiteral(" asc");
    const auto* sort = std::find_if(std::begin(kInventorySortCols), std::end(kInventorySortCols),
                                    [&](const SortExpr& e) { return e.key == req->Sort->Column; });
    if (req->Sort->Column == "monthPayment") {
      s.order = PaymentOrderExpr(req->PaymentRates);
      s.order.Add(dir).Add(R"(, "id" asc)");
    } else if (sort != std::end(kInventorySortCols)) {
      s.order = Sql(sort->expr);
      s.order.Add(dir).Add(R"(, "id" asc)");
    }
  }
  if (req != nullptr && req->Paginator) {
    DbPaginator page = *req->Paginator;
    page.PageSize = std::min(page.Limit(), kMaxInventoryPage);
    s.limit = page.Limit();
    s.offset = page.Offset();  // checked: saturates rather than overflows
  }
  auto rows = ReadRows(db, s);
  if (!rows) return Fail(rows.error());
  return InventoryPage{std::move(*rows), *total};
}

Result<std::vector<std::string>> DistinctValues(NurvDB& db, const Select& base, const Column& column) {
  Sql stmt("SELECT DISTINCT ");
  stmt.Ident(column);
  Select s = base;
  Sql nonempty;
  nonempty.Ident(column).Add(" <> ''");
  s.where.push_back(std::move(nonempty));
  stmt.Add(Body(s)).Add(" ORDER BY ").Ident(column);
  auto rows = db.GetDBRaw().Exec(stmt);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  std::vector<std::string> out;
  for (size_t i = 0; i < rows->size(); ++i) out.emplace_back(rows->Text(i, 0));
  return out;
}

}  // namespace

Sql PaymentOrderExpr(const std::map<std::string, double>& rates) {
  if (rates.empty()) return Sql(R"("month_payment")");
  Sql out{R"("month_payment" * CASE "payment_currency")"};
  for (const auto& [currency, rate] : rates) {
    out.Add(" WHEN ").BindValue(currency).Add(" THEN ").BindValue(rate).Add("::float8");
  }
  out.Add(" ELSE 1 END");
  return out;
}

Status ReplaceResourceInventoryForAccountType(NurvDB& db, std::string_view account_id, std::string_view type,
                                              std::vector<ResourceInventory>& rows) {
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto del = tx.Delete<ResourceInventory>(Query().Eq("account_id", account_id).Eq("type", type));
    if (!del) return Fail(del.error());
    if (rows.empty()) return Ok();
    return tx.Upsert(rows, kInventoryBatch);
  });
  return Wrap(std::move(st));
}

Result<std::vector<ResourceInventoryAgg>> SummarizeResourceInventoryByType(NurvDB& db, std::string_view user_id) {
  Sql stmt{
      R"(SELECT "type", count(*) AS "count", count(*) FILTER (WHERE "active") AS "active_count", )"
      R"(COALESCE(sum("cpu_cores"), 0) AS "cpu_cores", COALESCE(sum("mem_gb"), 0) AS "mem_gb", )"
      R"(COALESCE(sum("total_disk_gb"), 0) AS "total_disk_gb", COALESCE(sum("size_gb"), 0) AS "size_gb" )"
      R"(FROM "resource_inventory" WHERE "user_id" = ? AND )",
      user_id};
  stmt.Add(kNotAttachedSystemDisk).Add(R"( GROUP BY "type")");
  auto rows = db.GetDBRaw().Exec(stmt);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return Wrap(Session::Decode<ResourceInventoryAgg>(*rows));
}

Result<std::vector<ResourceInventory>> ListInventoryForReport(NurvDB& db, std::string_view user_id,
                                                              const std::vector<std::string>& account_ids) {
  Select s;
  s.where = {Eq("user_id", user_id), Sql(kNotAttachedSystemDisk)};
  if (!account_ids.empty()) s.where.push_back(In("account_id", account_ids));
  return ReadRows(db, s);
}

Result<std::vector<ResourceInventory>> ListResourceInventoryByType(NurvDB& db, std::string_view user_id,
                                                                   std::string_view type) {
  Select s;
  s.where = {Eq("user_id", user_id), Eq("type", type)};
  s.order = Sql(R"("account_name" asc, "name" asc, "id" asc)");
  return ReadRows(db, s);
}

Result<std::vector<ResourceInventory>> ListResourceInventoryServers(NurvDB& db, std::string_view user_id) {
  return ListResourceInventoryByType(db, user_id, kInvCompute);
}

Result<int64_t> CountOrphanResources(NurvDB& db, std::string_view user_id, std::string_view type) {
  return Wrap(db.GetDBRaw().Count<ResourceInventory>(
      Query().Eq("user_id", user_id).Eq("type", type).Where(kOrphan)));
}

Result<std::vector<ResourceInventory>> ListOrphanResources(NurvDB& db, std::string_view user_id,
                                                           std::string_view type) {
  Select s;
  s.where = {Eq("user_id", user_id), Eq("type", type), Sql(kOrphan)};
  return ReadRows(db, s);
}

Result<common::Time> LatestInventorySyncedAt(NurvDB& db, std::string_view user_id) {
  auto rows = db.GetDBRaw().Exec(R"(SELECT max("synced_at") FROM "resource_inventory" WHERE "user_id" = ? AND "type" = ?)",
                                 user_id, kInvCompute);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  common::Time out = kZeroTime;
  if (rows->empty() || rows->IsNull(0, 0)) return out;
  auto text = rows->Text(0, 0);
  if (auto st = common::Codec<common::Time>::FromSql(text, out); !st) return Fail(nerr::DbError(st.error()));
  return out;
}

Result<std::set<std::string>> DistinctInventoryAccountIds(NurvDB& db, std::string_view user_id) {
  auto rows = db.GetDBRaw().Exec(R"(SELECT DISTINCT "account_id" FROM "resource_inventory" WHERE "user_id" = ?)",
                                 user_id);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  std::set<std::string> out;
  for (size_t i = 0; i < rows->size(); ++i) out.emplace(rows->Text(i, 0));
  return out;
}

Result<std::map<std::string, double>> SumInventoryMonthPaymentByCurrency(NurvDB& db, std::string_view user_id,
                                                                         std::string_view type,
                                                                         std::string_view provider) {
  auto rows = db.GetDBRaw().Exec(
      R"(SELECT "payment_currency", sum("month_payment") FROM "resource_inventory" )"
      R"(WHERE "user_id" = ? AND "type" = ? AND "provider" = ? GROUP BY "payment_currency")",
      user_id, type, provider);
  if (!rows) return Fail(nerr::DbError(rows.error()));
  std::map<std::string, double> out;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (rows->IsNull(i, 1)) continue;
    double sum = 0;
    if (auto st = common::Codec<double>::FromSql(rows->Text(i, 1), sum); !st) return Fail(nerr::DbError(st.error()));
    if (sum != 0) out[std::string(rows->Text(i, 0))] = sum;
  }
  return out;
}

Result<InventoryFacets> GetInventoryFacets(NurvDB& db, std::string_view user_id, std::string_view type) {
  Select base;
  base.where.push_back(Eq("user_id", user_id));
  if (!type.empty()) base.where.push_back(Eq("type", type));
  InventoryFacets out;
  {
    Select s = base;
    s.where.push_back(Sql(R"("account_id" <> '')"));
    Sql stmt{R"(SELECT DISTINCT "account_id", "account_name", "provider")"};
    stmt.Add(Body(s)).Add(R"( ORDER BY "account_name", "account_id", "provider")");
    auto rows = db.GetDBRaw().Exec(stmt);
    if (!rows) return Fail(nerr::DbError(rows.error()));
    for (size_t i = 0; i < rows->size(); ++i) {
      out.Accounts.push_back(InventoryFacetAccount{std::string(rows->Text(i, 0)), std::string(rows->Text(i, 1)),
                                                   std::string(rows->Text(i, 2))});
    }
  }
  std::pair<Column, std::vector<std::string>*> lists[] = {{Column("region_name"), &out.Regions},
                                                          {Column("status"), &out.Statuses},
                                                          {Column("charge_type"), &out.ChargeTypes},
                                                          {Column("instance_family"), &out.InstanceFamilies}};
  for (auto& [column, list] : lists) {
    auto values = DistinctValues(db, base, column);
    if (!values) return Fail(values.error());
    *list = std::move(*values);
  }
  return out;
}

Result<std::optional<ResourceInventory>> GetResourceInventoryById(NurvDB& db, std::string_view user_id,
                                                                  std::string_view id) {
  Select s;
  s.where = {Eq("user_id", user_id), Eq("id", id)};
  s.limit = 1;
  auto rows = ReadRows(db, s);
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return std::optional<ResourceInventory>();
  return std::optional<ResourceInventory>(std::move(rows->front()));
}

Result<std::vector<ResourceInventory>> ListChildResourceInventory(NurvDB& db, std::string_view user_id,
                                                                  std::string_view account_id,
                                                                  std::string_view parent_id) {
  Select s;
  s.where = {Eq("user_id", user_id), Eq("account_id", account_id), Eq("attached_to", parent_id),
             In("type", std::vector<std::string>{std::string(kInvVolume), std::string(kInvEip)})};
  return ReadRows(db, s);
}

Result<InventoryPage> ListResourceInventoryPaged(NurvDB& db, std::string_view user_id, std::string_view type,
                                                 const ListInventoryServersReq* req) {
  return Paged(db, user_id, type, req, false);
}

Result<InventoryPage> ListResourceInventoryDisksPaged(NurvDB& db, std::string_view user_id,
                                                      const ListInventoryServersReq* req) {
  return Paged(db, user_id, kInvVolume, req, true);
}

}  // namespace nurv::base
