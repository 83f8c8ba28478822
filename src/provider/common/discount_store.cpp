#include "provider/common/discount_store.h"

#include "common/uid.h"
#include "common/zoned_time.h"
#include "provider/common/percentage.h"

namespace nurv::provider::common {

void DiscountRow::Describe(nurv::common::RecordBuilder<DiscountRow>& b) {
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Duration, "duration").NoJson();
  NURV_FIELD(b, Detail, "detail").NoJson();
}

struct base::Discount ToDiscount(const DiscountRow& row, const base::Account& account) {
  struct base::Discount d;
  d.Id = row.Id;
  d.AccountId = row.AccountId;
  d.AccountName = account.Name;
  d.AccountType = account.Type;
  d.Enabled = row.Enabled;
  d.Type = row.Type;
  d.Version = row.Version;
  d.Desc = row.Desc;
  d.Duration = row.Duration;
  d.Detail = row.Detail;
  return d;
}

namespace discount_detail {

namespace {

// The stored detail: {"discount": factor}.
nurv::common::RawJson DetailOf(double factor) {
  return {"{\"discount\":" + nurv::common::ToJson(factor) + "}"};
}

Result<nurv::common::RawJson> CheckedDetail(std::string_view type, const nurv::common::RawJson& detail) {
  if (type != kPercentageStdType) return Fail(nerr::New("unsupported discount type"));
  auto f = CheckPercentageDetail(detail);
  if (!f) return Fail(f.error());
  return DetailOf(*f);
}

}  // namespace

Result<DiscountRow> NewRow(const base::Account& account, const base::AddDiscountReq& req) {
  auto detail = CheckedDetail(req.Type, req.Detail);
  if (!detail) return Fail(detail.error());
  DiscountRow row;
  row.Id = "discount" + nurv::common::NewUid();
  row.AccountId = account.Id;
  row.UserId = account.UserId;
  row.Type = std::string(kPercentageStdType);
  row.Version = std::string(kPercentageStdVersion);
  row.Desc = req.Desc;
  row.Enabled = req.Enabled;
  row.Duration = req.Duration;
  row.Detail = std::move(*detail);
  return row;
}

Status Merge(DiscountRow& row, const base::UpdateDiscountReq& req) {
  if (!req.Desc.empty()) row.Desc = req.Desc;
  const auto& w = req.Duration;
  auto start = nurv::common::StringToTime(w.Start);
  if (!start) return Fail(Error::Plain("invalid startTime: " + w.Start + ", should be format YYYY-MM-DD"));
  auto end = nurv::common::StringToTime(w.End);
  if (!end) return Fail(Error::Plain("invalid endTime: " + w.End + ", should be format of YYYY-MM-DD"));
  if (!(start->ToTime() < end->ToTime())) {
    return Fail(Error::Plain("invalid startTime: " + w.Start + " endTime: " + w.End +
                             ", startTime is not before endTime"));
  }
  if (!req.Detail.text.empty() && req.Detail.text != "null") {
    auto detail = CheckedDetail(row.Type, req.Detail);
    if (!detail) return Fail(nerr::Wrap(detail.error()));
    row.Detail = std::move(*detail);
  }
  row.Duration = w;
  return Ok();
}

base::Query ById(const base::Account& account, std::string_view id) {
  return base::Query().Eq("id", std::string(id)).Eq("account_id", account.Id);
}

base::Query ByAccount(const base::Account& account) {
  // Creation order, so that the first discount covering a bill is always the same one.
  return base::Query().Eq("account_id", account.Id).Order("\"created_at\", \"id\"");
}

Error DbFailure(const Error& e) { return nerr::DbError(e); }

}  // namespace discount_detail

}  // namespace nurv::provider::common
