// ClauseBuilder: the conditions with which the provider bill stores narrow
// their tables to a user, an account, a period, a resource and a grouping;
// StringSliceToSqlQuery: a value list as bound placeholders.
//
//   auto clauses = NewClauseBuilder().WithMeta(meta).WithAccount(account)
//                      .WithTimePeriod(tp, "daily").WithGroupBy({"service_code"}).Build();
//   auto rows = db.Find<BillRow>(Query().Where(clauses).Order("\"timestamp\""));
//
// Every value is bound; column names are the builder's own. A list condition
// is one bound array ("timestamp" = ANY(?)), so an empty list matches no row
// and a long one costs one parameter.
//
// Not thread-safe: one caller fills a builder, then hands its list on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/db/orm/query.h"
#include "common/time_period.h"

namespace nurv::base {

struct ReqMeta;
struct Account;

class ClauseBuilder {
 public:
  // "user_id" = the id of the request's user (its loaded user, else its
  // token's user id).
  ClauseBuilder& WithMeta(const ReqMeta& meta);
  // "account_id" = the account's Id.
  ClauseBuilder& WithAccount(const Account& account);
  // "user_id" = the user's id (what WithMeta of a request does).
  ClauseBuilder& WithUserId(std::string_view user_id);
  // "account_id" = the account's id (what WithAccount does).
  ClauseBuilder& WithAccountId(std::string_view account_id);
  ClauseBuilder& WithGranularity(std::string_view granularity);
  ClauseBuilder& WithTimestamp(std::string_view ts);
  ClauseBuilder& WithTimestampList(const std::vector<std::string>& ts_list);
  // "timestamp" in the period's days ("daily"), months ("monthly"), or both
  // for any other granularity (case matters: "Daily" means both).
  ClauseBuilder& WithTimePeriod(const common::TimePeriod& tp, std::string_view granularity);
  ClauseBuilder& WithNRN(std::string_view nrn);
  ClauseBuilder& WithServiceCode(std::string_view service_code);
  ClauseBuilder& WithRegionCode(std::string_view region_code);
  ClauseBuilder& WithResourceId(std::string_view resource_id);
  // Nothing when owner_id is empty.
  ClauseBuilder& WithOwnerId(std::string_view owner_id);
  // GROUP BY the non-empty tokens, each qualified with the queried table.
  ClauseBuilder& WithGroupBy(const std::vector<std::string>& tokens);
  ClauseBuilder& WithExpr(std::vector<Sql> exprs);

  // The clauses in the order added.
  std::vector<Clause> Build() const { return clauses_; }

 private:
  ClauseBuilder& Cond(Sql s);
  std::vector<Clause> clauses_;
};

inline ClauseBuilder NewClauseBuilder() { return ClauseBuilder(); }

// One placeholder per value, joined by ",", with the values bound in the
// same order, for a statement written by hand:
//   Sql q("SELECT … WHERE region IN ("); q.Add(StringSliceToSqlQuery(regions)).Add(")");
// An empty list gives "NULL", so IN (NULL) matches no row rather than being
// a syntax error. (Sql In() binds the whole list as one array instead.)
Sql StringSliceToSqlQuery(const std::vector<std::string>& in);

}  // namespace nurv::base
