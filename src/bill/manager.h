// The bill manager: the one service through which the rest of the system
// asks for bills. It stores no bills; for an operation on one account it
// loads the caller's account, finds the adapter of the account's type and
// delegates to it, adding currency conversion and file naming, and (in the
// other operations) the fan-out over many accounts.
//
// Every per-account operation begins alike: the caller's account (3003
// "Account does not exist" when missing or foreign, 1003 when the read
// fails), then the adapter of its type (2006 "Unsupported provider type");
// the adapter's error is passed back unchanged.
//
// Thread safety: the operations touch no mutable state of the manager and
// may run in many threads at once. None of them submits to the pool, so pool
// tasks may call them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/contract/bill_views_api.h"
#include "base/contract/provider.h"
#include "base/core/user.h"
#include "base/model/account.h"
#include "base/model/includes.h"
#include "base/core/req_meta.h"
#include "bill/cost_brief.h"
#include "bill/fan_out.h"
#include "common/time_period.h"
#include "bill/task_pool.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
struct ExchangeSet;
struct GetABillReq;
struct ListABillReq;
struct GetProvBillReq;
struct ListProvBillReq;
struct PBill;
struct PBillOption;
struct ListAiUsageAggReq;
struct ListUsageRespV2;
}  // namespace nurv::base

namespace nurv::offer {
class OfferEntry;
}

namespace nurv::rbac {
class Manager;
}

namespace nurv::bill {

// The accounts a provider bill covers; for shared accounts also the grant's
// filter, the owner, and the accounts refused because their grant's filter
// does not read.
struct PBillAccounts {
  std::vector<base::Account> accounts;
  std::map<std::string, base::Includes> includes;
  std::map<std::string, base::User> owners;
  std::map<std::string, Error> refused;
};

// A provider bill of the accounts that answered and the last failure of the
// others, if any.
struct PartialPBill {
  std::shared_ptr<base::PBill> Bill;
  std::optional<Error> Err;
};

// The usage of every account that answered and the last failure.
struct PartialProvUsage {
  base::PBillUsage Usage;
  std::optional<Error> Err;
};

// The CSV bytes of a download and its file name.
struct CsvFile {
  std::string Content;
  std::string FileName;
};

class Manager {
 public:
  // offer may be null (no reference rates: every conversion rate is 1).
  Manager(std::shared_ptr<offer::OfferEntry> offer, std::shared_ptr<base::NurvDB> db);
  ~Manager();

  // One month's bill of the account, in the currency the adapter reports
  // (the request's ToCurrency has no effect). 1002 "Bad time parameters"
  // for a month other than YYYY-MM, after the account and adapter checks.
  // No bill found: an empty monthly bill in "CNY".
  Result<base::ABill> GetABill(const base::ReqMeta& meta, std::string_view account_id, const base::GetABillReq& req);
  // The bills of a period; an empty group-by becomes the account's default
  // (written back into req); converted into req.ToCurrency when set.
  Result<base::ABillList> ListABills(const base::ReqMeta& meta, std::string_view account_id, base::ListABillReq& req);
  // The adapter's dimensions; an empty list when the account or adapter is missing.
  Result<base::GroupDimList> ListABillDims(const base::ReqMeta& meta, const base::GetABillGroupDimReq& req);
  Status UpdateRawBill(const base::ReqMeta& meta, const base::UpdateRawBillReq& req);
  Result<base::UsageList> ListUsage(const base::ReqMeta& meta, std::string_view account_id, const base::ListUsageReq& req);
  Result<base::UsageV2List> ListUsageV2(const base::ReqMeta& meta, std::string_view account_id, const base::ListUsageReqV2& req);
  // The bill type must be empty, "payment" or "invoice", checked first (a
  // plain error "unsupported Sankey bill type: <type>").
  Result<base::SankeyChart> GetSankeyChart(const base::ReqMeta& meta, std::string_view account_id, const base::GetABillSankeyReq& req);
  // The untagged resources as CSV, named
  // "<translated type>-<account name>-untagged-resource-list.csv".
  Result<CsvFile> ListUntaggedResourceAsCsv(const base::ReqMeta& meta, std::string_view account_id,
                                            const base::ListUntaggedResourceAsCsvReq& req);

  // What each AI model cost and consumed across the caller's accounts on
  // the providers that bill models (or the one account named), one usage
  // list per period; one group per model whatever its spelling, with a
  // per-account breakdown. A failing account is logged and left out.
  Result<base::ListUsageRespV2> ListAiUsageAgg(const base::ReqMeta& meta, const base::ListAiUsageAggReq& req);

  // One month's cost brief of the caller's accounts or of one account, as
  // of `now`. Refusals are plain errors; the bill queries' errors pass
  // unchanged.
  Result<CostBrief> GetCostBrief(const base::ReqMeta& meta, const CostBriefRequest& req, const common::ZonedTime& now);

  // The fan-out over account mappings (see fan_out.h): one adapter call per
  // mapping whose account exists and whose type has an adapter, at most 4
  // at once; a mapping whose grant check or adapter call fails is recorded
  // and the call answers the last such error.
  Result<std::map<AccountAccessKey, base::ABillList>> listABills(const base::ReqMeta& meta,
                                                                 const common::TimePeriod& period,
                                                                 std::string_view granularity, const SkipRowMap& skip_rows,
                                                                 const AccountMap& accounts, const GroupByMap& group_by,
                                                                 const FilterByMap& filter_by);
  // Each list sorted and rounded to 6 places.
  Result<std::map<AccountAccessKey, base::UsageV2List>> listABillUsage(
      const base::ReqMeta& meta, const common::TimePeriod& period, std::string_view granularity,
      std::string_view charge_type, const AccountMap& accounts, const GroupByMap& group_by,
      const FilterByMap& filter_by);
  Result<std::map<AccountAccessKey, std::vector<std::string>>> listNRNs(const base::ReqMeta& meta,
                                                                        std::string_view month,
                                                                        const AccountMap& accounts);

  // The accounts of the caller's provider bill: shared with the caller
  // personally, shared with one of the caller's teams (12003 when it is
  // not), or else the caller's own.
  Result<PBillAccounts> listAccountsForPBill(const base::ReqMeta& meta, const base::PBillOption& opt);
  // The group-by to ask an account's adapter for: the account's default (or
  // "total") for none; the requested one when the adapter lists it ("vtag"
  // for any "vtag::" key); else "total".
  std::string resolveGroupBy(const base::ReqMeta& meta, const base::Account& account, std::string_view group_by);
  // One month's bill of every account the caller may look at, each in its
  // own currency, read as its owner would and narrowed to the grant. An
  // account that fails is left out and its error answered with the rest.
  Result<PartialPBill> GetPBill(const base::ReqMeta& meta, const base::GetProvBillReq& req);

  // The provider bills of a period, one per timestamp in no fixed order,
  // leaving out the given types and ids and, when AccountIds names any,
  // every other account; a "server" filter keeps an account only when its
  // provider has virtual servers and narrows it to their service. Any
  // account failing answers that error alone.
  Result<std::vector<std::shared_ptr<base::PBill>>> ListPBills(const base::ReqMeta& meta,
                                                               const base::ListProvBillReq& req,
                                                               const std::set<std::string>& skip_types,
                                                               const std::set<std::string>& skip_ids);

  // One month's usage of every account the caller may look at, in
  // ToCurrency when given: per account its non-zero groups to 2 places; an
  // account whose type has no adapter fails with 2006 (recorded).
  Result<PartialProvUsage> ListProvUsage(const base::ReqMeta& meta, const base::ListProvUsageReq& req);

  // The caller's exchange set: the reference rates with the user's overrides.
  Result<base::ExchangeSet> CallerExchangeSet(const base::ReqMeta& meta) const;

  rbac::Manager& Rbac() { return *rbac_; }
  base::NurvDB& Db() { return *db_; }
  TaskPool& Pool() { return pool_; }

 private:
  struct Target {
    base::Account account;
    std::shared_ptr<base::Provider> provider;
  };
  // The account pattern's first two steps.
  Result<Target> Resolve(const base::ReqMeta& meta, std::string_view account_id) const;
  // The account part of a cost brief.
  Status AccountBrief(const base::ReqMeta& meta, std::string_view account_id, const std::string& month,
                      const std::string& previous_month, CostBrief& brief, std::vector<BriefService>& services);
  template <class Answer, class Req, class MakeReq, class Call>
  Result<std::map<AccountAccessKey, Answer>> FanOut(const base::ReqMeta& meta, const AccountMap& accounts,
                                                    MakeReq make_req, Call call);
  template <class List, class Req, class Op>
  Result<List> Usage(const base::ReqMeta& meta, std::string_view account_id, const Req& req, Op op);

  std::shared_ptr<rbac::Manager> rbac_;
  std::shared_ptr<base::NurvDB> db_;
  TaskPool pool_;
  std::shared_ptr<offer::OfferEntry> offer_;
};

std::shared_ptr<Manager> NewManager(std::shared_ptr<offer::OfferEntry> offer, std::shared_ptr<base::NurvDB> db);

// Whether the text is a month YYYY-MM (month 01 to 12).
bool IsLayoutMonth(std::string_view month);

}  // namespace nurv::bill
