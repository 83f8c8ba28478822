#include "bill/fan_out.h"

#include <mutex>

#include <spdlog/spdlog.h>

#include "base/contract/bill_request.h"
#include "base/contract/provider_registry.h"
#include "base/contract/usage_v2.h"
#include "bill/manager.h"
#include "platform/boot/cursor.h"
#include "rbac/manager.h"

namespace nurv::bill {

namespace {

template <class M>
typename M::mapped_type ValueOr(const M& map, const AccountAccessKey& key) {
  auto it = map.find(key);
  return it == map.end() ? typename M::mapped_type{} : it->second;
}

void WarnUnsupported(const base::ReqMeta& meta, const std::string& type) {
  auto logger = meta.Cursor && meta.Cursor->Logger() ? meta.Cursor->Logger() : spdlog::default_logger();
  logger->warn("unsupported provider provType={}", type);
}

}  // namespace

// The fan-out shared by the three operations: make_req builds the request
// of a key (narrowed here with the account context), call asks the adapter.
template <class Answer, class Req, class MakeReq, class Call>
Result<std::map<AccountAccessKey, Answer>> Manager::FanOut(const base::ReqMeta& meta, const AccountMap& accounts,
                                                           MakeReq make_req, Call call) {
  std::map<AccountAccessKey, Answer> table;
  std::optional<Error> failure;
  std::mutex mu;
  TaskGroup group;
  for (const auto& [key, account] : accounts) {
    if (!account) continue;
    auto provider = base::GetProvider(account->Type);
    if (!provider) {
      WarnUnsupported(meta, account->Type);
      continue;
    }
    Req req = make_req(key);
    base::ReqMeta account_meta = meta.Copy();
    if (auto st = rbac_->UpdateMetaForSharedAccount(account_meta, key.RbacAccessId, account->Id); !st) {
      std::lock_guard lock(mu);
      failure = st.error();
      continue;
    }
    // A grant filter that does not read leaves the account out (fail closed).
    if (auto st = req.WithRbacMeta(account_meta); !st) {
      std::lock_guard lock(mu);
      failure = st.error();
      continue;
    }
    const AccountAccessKey result_key{account->Id, key.RbacAccessId};
    group.Add();
    pool_.Submit([&, provider, result_key, account_meta = std::move(account_meta), req = std::move(req),
                  account = &*account]() mutable {
      Result<Answer> answer = call(*provider, account_meta, *account, req);
      {
        std::lock_guard lock(mu);
        if (answer) {
          table[result_key] = std::move(*answer);
        } else {
          failure = answer.error();
        }
      }
      group.Done();
    });
  }
  group.Wait();
  if (failure) return Fail(*failure);
  return table;
}

Result<std::map<AccountAccessKey, base::ABillList>> Manager::listABills(
    const base::ReqMeta& meta, const common::TimePeriod& period, std::string_view granularity,
    const SkipRowMap& skip_rows, const AccountMap& accounts, const GroupByMap& group_by, const FilterByMap& filter_by) {
  return FanOut<base::ABillList, base::ListABillReq>(
      meta, accounts,
      [&](const AccountAccessKey& key) {
        base::ListABillReq req;
        req.Query.Granularity = granularity;
        req.Query.GroupBy = ValueOr(group_by, key);
        req.Query.TimePeriod = period;
        req.Query.Includes = ValueOr(filter_by, key);
        req.SkipRows = ValueOr(skip_rows, key);
        return req;
      },
      [](base::Provider& p, const base::ReqMeta& m, const base::Account& a, const base::ListABillReq& r) {
        return p.ListBills(m, a, r);
      });
}

Result<std::map<AccountAccessKey, base::UsageV2List>> Manager::listABillUsage(
    const base::ReqMeta& meta, const common::TimePeriod& period, std::string_view granularity,
    std::string_view charge_type, const AccountMap& accounts, const GroupByMap& group_by,
    const FilterByMap& filter_by) {
  return FanOut<base::UsageV2List, base::ListUsageReqV2>(
      meta, accounts,
      [&](const AccountAccessKey& key) {
        base::ListUsageReqV2 req;
        req.Granularity = granularity;
        req.GroupBy = ValueOr(group_by, key);
        req.ChargeType = charge_type;
        req.TimePeriod = period;
        req.Includes = ValueOr(filter_by, key);
        return req;
      },
      [](base::Provider& p, const base::ReqMeta& m, const base::Account& a,
         const base::ListUsageReqV2& r) -> Result<base::UsageV2List> {
        auto list = p.ListUsageV2(m, a, r);
        if (!list) return Fail(list.error());
        list->Sort();
        list->RoundPrec(6);
        return list;
      });
}

namespace {
// The narrowing of a resource-name query: an empty filter that only the
// grant's restriction fills.
struct NrnReq {
  base::Includes Includes;
  Status WithRbacMeta(const base::ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
};
}  // namespace

Result<std::map<AccountAccessKey, std::vector<std::string>>> Manager::listNRNs(const base::ReqMeta& meta,
                                                                               std::string_view month,
                                                                               const AccountMap& accounts) {
  return FanOut<std::vector<std::string>, NrnReq>(
      meta, accounts, [](const AccountAccessKey&) { return NrnReq{}; },
      [month](base::Provider& p, const base::ReqMeta& m, const base::Account& a, const NrnReq& r) {
        const base::Tags* tag = r.Includes.Tag ? &*r.Includes.Tag : nullptr;
        return p.ListNrn(m, a, month, r.Includes.Dimensions, tag);
      });
}

}  // namespace nurv::bill
