#include "base/db/clause.h"

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/model/account.h"

namespace nurv::base {

ClauseBuilder& ClauseBuilder::Cond(Sql s) {
  Clause c;
  c.kind = Clause::Kind::kWhere;
  c.condition = std::move(s);
  clauses_.push_back(std::move(c));
  return *this;
}

ClauseBuilder& ClauseBuilder::WithMeta(const ReqMeta& meta) {
  if (meta.User) return WithUserId(meta.User->Id);
  return WithUserId(meta.Claim ? meta.Claim->UserId : std::string());
}

ClauseBuilder& ClauseBuilder::WithAccount(const Account& account) { return WithAccountId(account.Id); }

ClauseBuilder& ClauseBuilder::WithUserId(std::string_view user_id) { return Cond(Eq("user_id", user_id)); }
ClauseBuilder& ClauseBuilder::WithAccountId(std::string_view account_id) {
  return Cond(Eq("account_id", account_id));
}
ClauseBuilder& ClauseBuilder::WithGranularity(std::string_view g) { return Cond(Eq("granularity", g)); }
ClauseBuilder& ClauseBuilder::WithTimestamp(std::string_view ts) { return Cond(Eq("timestamp", ts)); }
ClauseBuilder& ClauseBuilder::WithTimestampList(const std::vector<std::string>& ts) { return Cond(In("timestamp", ts)); }

ClauseBuilder& ClauseBuilder::WithTimePeriod(const common::TimePeriod& tp, std::string_view granularity) {
  std::vector<std::string> list;
  if (granularity == "daily") {
    list = tp.ToDayList();
  } else if (granularity == "monthly") {
    list = tp.ToMonthList();
  } else {
    list = tp.ToDayList();
    auto months = tp.ToMonthList();
    list.insert(list.end(), months.begin(), months.end());
  }
  return Cond(In("timestamp", list));
}

ClauseBuilder& ClauseBuilder::WithNRN(std::string_view nrn) { return Cond(Eq("nrn", nrn)); }
ClauseBuilder& ClauseBuilder::WithServiceCode(std::string_view v) { return Cond(Eq("service_code", v)); }
ClauseBuilder& ClauseBuilder::WithRegionCode(std::string_view v) { return Cond(Eq("region_code", v)); }
ClauseBuilder& ClauseBuilder::WithResourceId(std::string_view v) { return Cond(Eq("resource_id", v)); }

ClauseBuilder& ClauseBuilder::WithOwnerId(std::string_view owner_id) {
  if (owner_id.empty()) return *this;
  return Cond(Eq("owner_id", owner_id));
}

ClauseBuilder& ClauseBuilder::WithGroupBy(const std::vector<std::string>& tokens) {
  Clause c;
  c.kind = Clause::Kind::kGroupBy;
  for (const auto& t : tokens) {
    if (!t.empty()) c.columns.push_back(t);
  }
  clauses_.push_back(std::move(c));
  return *this;
}

ClauseBuilder& ClauseBuilder::WithExpr(std::vector<Sql> exprs) {
  for (auto& e : exprs) Cond(std::move(e));
  return *this;
}

Sql StringSliceToSqlQuery(const std::vector<std::string>& in) {
  Sql out;
  if (in.empty()) return out.Add("NULL");
  for (size_t i = 0; i < in.size(); ++i) {
    if (i) out.Add(",");
    out.BindValue(in[i]);
  }
  return out;
}

}  // namespace nurv::base
