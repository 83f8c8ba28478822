// The discount store of a provider: the stored form of a percentage discount
// in the provider's own table, and its write and read operations. Every
// statement names both the discount's id and the account's, so a row of
// another account counts as absent.
//
// A provider declares its row once:
//
//   struct MyDiscount {
//     provider::common::DiscountRow D;
//     static void Describe(common::RecordBuilder<MyDiscount>& b) {
//       provider::common::DeclareDiscountRow(b, "my_discounts");
//     }
//   };
//
// Thread safety: the operations keep no state; each runs its own statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/contract/discount_api.h"
#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "common/record.h"
#include "common/time_period.h"
#include "error/error.h"
#include "error/nerr.h"

namespace nurv::provider::common {

struct DiscountRow {
  nurv::common::Time CreatedAt{};
  nurv::common::Time UpdatedAt{};
  std::string Id;
  std::string AccountId;
  std::string UserId;
  std::string Type;
  std::string Version;
  std::string Desc;
  bool Enabled = false;
  nurv::common::TimePeriod Duration;
  nurv::common::RawJson Detail;
  static void Describe(nurv::common::RecordBuilder<DiscountRow>& b);
};

template <class Row>
void DeclareDiscountRow(nurv::common::RecordBuilder<Row>& b, std::string_view table) {
  b.Table(table);
  b.template Embed<&Row::D>();
}

// The API form: the row's fields, the account's name and provider type.
struct base::Discount ToDiscount(const DiscountRow& row, const base::Account& account);

namespace discount_detail {
// A new row from a request (codes 1006 "unsupported discount type", 1004, 1006
// "invalid percentage discount"); the id is fresh.
Result<DiscountRow> NewRow(const base::Account& account, const base::AddDiscountReq& req);
// The request's changes merged into row (window checks, detail check).
Status Merge(DiscountRow& row, const base::UpdateDiscountReq& req);
base::Query ById(const base::Account& account, std::string_view id);
base::Query ByAccount(const base::Account& account);
Error DbFailure(const Error& e);
}  // namespace discount_detail

template <class Row>
Result<Row> AddDiscount(base::Session& db, const base::Account& account, const base::AddDiscountReq& req) {
  auto d = discount_detail::NewRow(account, req);
  if (!d) return Fail(d.error());
  Row row;
  row.D = std::move(*d);
  if (auto st = db.Create(row); !st) return Fail(discount_detail::DbFailure(st.error()));
  return row;
}

template <class Row>
Result<Row> GetDiscount(base::Session& db, const base::Account& account, std::string_view id) {
  auto r = db.Take<Row>(discount_detail::ById(account, id));
  if (!r) return Fail(discount_detail::DbFailure(r.error()));
  if (!*r) return Fail(nerr::BadDiscount());
  return std::move(**r);
}

template <class Row>
Result<std::vector<Row>> ListDiscounts(base::Session& db, const base::Account& account) {
  auto r = db.Find<Row>(discount_detail::ByAccount(account));
  if (!r) return Fail(discount_detail::DbFailure(r.error()));
  return r;
}

template <class Row>
Result<Row> UpdateDiscount(base::Session& db, const base::Account& account, const base::UpdateDiscountReq& req) {
  auto row = GetDiscount<Row>(db, account, req.Id);
  if (!row) return Fail(row.error());
  if (auto st = discount_detail::Merge(row->D, req); !st) return Fail(st.error());
  auto n = db.UpdateColumns<Row>(discount_detail::ById(account, req.Id),
                                 {{"desc", base::Arg(row->D.Desc)},
                                  {"duration", base::Arg(row->D.Duration)},
                                  {"detail", base::Arg(row->D.Detail)}});
  if (!n) return Fail(discount_detail::DbFailure(n.error()));
  if (*n == 0) return Fail(nerr::SysError());
  return row;
}

template <class Row>
Status RemoveDiscounts(base::Session& db, const base::Account& account, std::string_view id) {
  auto n = db.Delete<Row>(discount_detail::ById(account, id));
  if (!n) return Fail(discount_detail::DbFailure(n.error()));
  return Ok();
}

template <class Row>
Status SetDiscountEnabled(base::Session& db, const base::Account& account, std::string_view id, bool enabled) {
  auto n = db.UpdateColumn<Row>(discount_detail::ById(account, id), "enabled", enabled);
  if (!n) return Fail(discount_detail::DbFailure(n.error()));
  return Ok();
}

}  // namespace nurv::provider::common
