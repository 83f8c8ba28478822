#include "bill/ai_usage.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/contract/bill_views_api.h"
#include "base/contract/usage_v2.h"
#include "base/db/nurvdb_accounts.h"
#include "bill/manager.h"
#include "platform/boot/cursor.h"

namespace nurv::bill {

namespace {

const RE2& Separators() {
  static const RE2 re(R"([-_/\s]+)");
  return re;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kAiProviders{{
    {"OpenAI", "model"},
    {"GCP", "ai:model"},
    {"BaiduCloud", "ai:model"},
    {"Volcengine", "ai:model"},
    {"HuaweiCloud", "ai:model"},
    {"AlibabaCloud", "ai:model"},
    {"TencentCloud", "ai:model"},
}};

// A group carries a bill when the adapter filled in any amount of it.
bool HasBill(const base::Bill& b) {
  return !b.NoData && (b.Price || b.Invoice.Curr || b.Payment.Curr || b.Coupon || b.Arrears);
}

void AddQuantity(base::UnitValuePairList& pairs, const base::UnitValuePair& in) {
  for (auto& p : pairs) {
    if (p && p->Unit == in.Unit) {
      p->Curr += in.Curr;
      return;
    }
  }
  auto p = std::make_shared<base::UnitValuePair>();
  p->Unit = in.Unit;
  p->Curr = in.Curr;
  pairs.push_back(std::move(p));
}

struct ModelAgg {
  std::optional<base::Bill> bill;
  base::UnitValuePairList usage;
  std::vector<base::AiUsageByAccount> by_account;  // in the order the accounts were met
  std::map<std::string, size_t, std::less<>> account_at;
};

struct Period {
  std::string timestamp;
  std::map<std::string, ModelAgg, std::less<>> models;  // by model key
};

struct Slot {
  const base::Account* account = nullptr;
  std::optional<base::UsageV2List> usage;
  std::optional<Error> err;
};

}  // namespace

std::string canonicalModel(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  RE2::GlobalReplace(&key, Separators(), " ");
  const size_t first = key.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return key.substr(first, key.find_last_not_of(' ') - first + 1);
}

std::string_view AiModelGroupBy(std::string_view provider_type) {
  for (const auto& [type, group_by] : kAiProviders) {
    if (type == provider_type) return group_by;
  }
  return {};
}

Result<base::ListUsageRespV2> Manager::ListAiUsageAgg(const base::ReqMeta& meta, const base::ListAiUsageAggReq& req) {
  std::optional<platform::Operation> op;
  if (meta.Cursor) op = meta.Cursor->ClickNamed("bill.Manager.ListAiUsageAgg");
  const std::string user_id = meta.Claim ? meta.Claim->UserId : std::string();

  std::vector<base::Account> accounts;
  if (req.AccountId.empty() || req.AccountId == "all") {
    auto all = base::ListAccounts(*db_, user_id);
    if (!all) return Fail(op ? op->ObserveError(all.error()) : all.error());
    for (auto& a : *all) {
      if (!AiModelGroupBy(a.Type).empty()) accounts.push_back(std::move(a));
    }
  } else {
    auto one = base::GetAccount(*db_, user_id, req.AccountId);
    if (!one) return Fail(op ? op->ObserveError(one.error()) : one.error());
    if (!AiModelGroupBy(one->Type).empty()) accounts.push_back(std::move(*one));
  }
  const std::string granularity = req.Granularity.empty() ? "monthly" : req.Granularity;

  // One task per account, each writing only its own slot.
  std::vector<Slot> slots(accounts.size());
  TaskGroup group;
  for (size_t i = 0; i < accounts.size(); ++i) {
    slots[i].account = &accounts[i];
    group.Add();
    pool_.Submit([&, i] {
      base::ListUsageReqV2 usage_req;
      usage_req.Granularity = granularity;
      usage_req.GroupBy = std::string(AiModelGroupBy(accounts[i].Type));
      usage_req.TimePeriod = req.TimePeriod;
      usage_req.ToCurrency = req.ToCurrency;
      usage_req.HasLimit = req.HasLimit;
      auto list = ListUsageV2(meta, accounts[i].Id, usage_req);
      if (list) {
        slots[i].usage = std::move(*list);
      } else {
        slots[i].err = list.error();
      }
      group.Done();
    });
  }
  group.Wait();
  // A failing account is logged and left out; the others answer.
  for (const auto& s : slots) {
    if (s.err && op) op->PrintError(*s.err);
  }

  // The display name of a model: its smallest raw spelling in the answer.
  std::map<std::string, std::string, std::less<>> display;
  for (const auto& s : slots) {
    if (!s.usage) continue;
    for (const auto& u : *s.usage) {
      if (!u) continue;
      for (const auto& g : u->ByGroup) {
        if (!g) continue;
        const std::string key = canonicalModel(g->GroupKey.Key);
        if (key.empty()) continue;
        auto [it, added] = display.try_emplace(key, g->GroupKey.Key);
        if (!added && g->GroupKey.Key < it->second) it->second = g->GroupKey.Key;
      }
    }
  }

  std::vector<Period> periods;  // in the order first met
  for (const auto& s : slots) {
    if (!s.usage) continue;
    for (const auto& u : *s.usage) {
      if (!u) continue;
      auto pit = std::find_if(periods.begin(), periods.end(), [&](const Period& p) { return p.timestamp == u->Timestamp; });
      if (pit == periods.end()) {
        periods.push_back(Period{u->Timestamp, {}});
        pit = std::prev(periods.end());
      }
      for (const auto& g : u->ByGroup) {
        if (!g || !HasBill(g->Bill)) continue;
        const std::string key = canonicalModel(g->GroupKey.Key);
        if (key.empty()) continue;
        ModelAgg& agg = pit->models[key];
        for (const auto& pair : g->UsageByUnit) {
          if (pair) AddQuantity(agg.usage, *pair);
        }
        if (agg.bill) {
          agg.bill->AddBill(g->Bill);
        } else {
          agg.bill = g->Bill.Copy();
        }
        const base::Account& a = *s.account;
        auto [at, first] = agg.account_at.try_emplace(a.Id, agg.by_account.size());
        if (first) {
          base::AiUsageByAccount entry;
          entry.AccountId = a.Id;
          entry.AccountName = a.Name;
          entry.AccountType = a.Type;
          entry.Bill = g->Bill.Copy();
          agg.by_account.push_back(std::move(entry));
        } else {
          agg.by_account[at->second].Bill.AddBill(g->Bill);
        }
        for (const auto& pair : g->UsageByUnit) {
          if (pair) AddQuantity(agg.by_account[at->second].UsageByUnit, *pair);
        }
      }
    }
  }

  base::ListUsageRespV2 resp;
  for (auto& p : periods) {
    auto usage = std::make_shared<base::UsageV2>();
    usage->Granularity = granularity;
    usage->Timestamp = p.timestamp;
    for (auto& [key, agg] : p.models) {  // by key: a fixed order
      const std::string& name = display[key];
      auto g = std::make_shared<base::UsageByGroup>();
      g->GroupKey.Key = name;
      g->ServiceCode = name;
      g->ServiceName = name;
      g->ChargeItemCode = name;
      g->ChargeItemName = name;
      g->ChargeType = "PayAsYouGo";
      g->Bill = std::move(*agg.bill);
      g->UsageByUnit = std::move(agg.usage);
      g->ByAccount = std::move(agg.by_account);
      usage->ByGroup.push_back(std::move(g));
    }
    resp.Data.UsageList.push_back(std::move(usage));
  }
  return resp;
}

}  // namespace nurv::bill
