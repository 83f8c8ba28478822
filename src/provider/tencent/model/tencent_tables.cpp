#include "provider/tencent/model/tencent_tables.h"

#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "error/nerr.h"
#include "provider/tencent/model/bill_rows.h"
#include "provider/tencent/model/tencent_discount.h"
#include "provider/tencent/model/tencent_resource.h"

namespace nurv::provider::tencent::model {

namespace {

Error Named(const char* table, const Error& cause) {
  return Error::Plain(std::string("tencent tables: ") + table + ": " + cause.Text(), std::make_shared<Error>(cause));
}

template <class Row>
Status MigrateOne(base::Session& db, const char* table) {
  if (auto st = db.Migrate<Row>(); !st) return Fail(Named(table, st.error()));
  return Ok();
}

}  // namespace

Status MigrateTencentTables(base::Session& db) {
  // A table left from a build that quoted the name with a capital letter;
  // nothing to rename is no error.
  auto renamed = db.Exec(
      "DO $$ DECLARE r record; BEGIN "
      "IF to_regclass('\"Tencent_resource_bill_v2\"') IS NOT NULL "
      "AND to_regclass('tencent_resource_bill_v2') IS NULL THEN "
      "ALTER TABLE \"Tencent_resource_bill_v2\" RENAME TO tencent_resource_bill_v2; "
      "FOR r IN SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
      "AND tablename = 'tencent_resource_bill_v2' AND indexname LIKE '%Tencent_resource_bill_v2%' LOOP "
      "EXECUTE format('ALTER INDEX %I RENAME TO %I', r.indexname, "
      "replace(r.indexname, 'Tencent_resource_bill_v2', 'tencent_resource_bill_v2')); "
      "END LOOP; END IF; END $$");
  if (!renamed) return Fail(Named("tencent_resource_bill_v2", renamed.error()));
  if (auto st = MigrateOne<TencentResource>(db, "tencent_resource"); !st) return st;
  if (auto st = MigrateOne<TencentResourceBill>(db, "tencent_resource_bill_v2"); !st) return st;
  if (auto st = MigrateOne<TencentGroupBill>(db, "tencent_group_bill_v2"); !st) return st;
  if (auto st = MigrateOne<TencentDiscount>(db, "tencent_discounts"); !st) return st;
  if (auto st = MigrateOne<TencentMetrics>(db, "tencent_metrics"); !st) return st;
  auto cover = db.Exec(
      "CREATE INDEX IF NOT EXISTS idx_tencent_gbill_cover ON tencent_group_bill_v2 "
      "(user_id, account_id, granularity, timestamp) INCLUDE (currency, charge_type, service_name, service_code, "
      "region_name, region_code, project_name, owner_id, owner_name, operator_id, operator_name, original_cost, "
      "real_cost, voucher_pay_amount, cash_pay_amount, incentive_pay_amount, on_demand_amount, resource_count)");
  if (!cover) return Fail(Named("tencent_group_bill_v2", cover.error()));
  return Ok();
}

namespace {

template <class Row>
Status DeleteRows(base::Session& tx, const base::Account& account) {
  auto n = tx.Delete<Row>(base::Query().Eq("account_id", account.Id).Eq("user_id", account.UserId));
  if (!n) return Fail(nerr::DbError(n.error()));
  return Ok();
}

}  // namespace

Status DeleteAccountRows(base::Session& db, const base::Account& account, std::string_view claim_user_id,
                         std::string_view provider_name) {
  if (claim_user_id != account.UserId) return Fail(nerr::New("user miss match, failed to delete account"));
  if (provider_name != account.Type) return Fail(nerr::New("account type miss match, failed to delete account"));
  return db.Transaction([&](base::Tx& tx) -> Status {
    if (auto st = DeleteRows<TencentResourceBill>(tx, account); !st) return st;
    if (auto st = DeleteRows<TencentResource>(tx, account); !st) return st;
    if (auto st = DeleteRows<TencentDiscount>(tx, account); !st) return st;
    if (auto st = DeleteRows<TencentMetrics>(tx, account); !st) return st;
    return DeleteRows<TencentGroupBill>(tx, account);
  });
}

}  // namespace nurv::provider::tencent::model
