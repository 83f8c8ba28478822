#include "api/account/handlers.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include <spdlog/spdlog.h>
#include <memory>
#include <string>
#include <string_view>

#include "api/util/account_target.h"
#include "api/util/route.h"
#include "audit/manager.h"
#include "base/contract/account_api.h"
#include "base/contract/anomaly_api.h"
#include "base/contract/anomaly_routes_api.h"
#include "base/contract/job_api.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/contract/user_api.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "error/nerr.h"
#include "global/entries.h"
#include "jobs/manager.h"
#include "jobs/queue/queue.h"
#include "platform/boot/config_entry.h"
#include "rbac/manager.h"

namespace nurv::api::account {

namespace {

struct Handler {
  std::shared_ptr<jobs::Manager> jobs;
  std::shared_ptr<base::NurvDB> nurvDB;
  std::shared_ptr<rbac::Manager> rbacManager;
  std::shared_ptr<const platform::ConfigEntry> config;
  std::shared_ptr<audit::Manager> auditManager;
  // Queues the first bill sync of a new account; the cron worker offers none
  // in this build, so a new account waits for its first scheduled sync.
  std::function<Status(const base::ReqMeta&, std::string_view account_id)> syncNewAccount;
};

constexpr std::string_view kAccount = "/v1/nurv/prov/account";
constexpr std::string_view kOne = "/v1/nurv/prov/account/:accountId";

std::string Path(std::string_view tail) { return std::string(kOne) + std::string(tail); }

// The answer of a route whose handler this build does not have yet.
Status NotBuilt(std::string_view handler) {
  return Fail(nerr::SysError(Error::Plain(std::string(handler) + " is not built yet")));
}

Result<base::Account> Read(const Handler& h, util::Call& c) {
  if (!h.nurvDB) return Fail(nerr::SysError(Error::Plain("the account API has no main database")));
  return util::ReadAccount(c, *h.nurvDB);
}

// A change of one account that reads it and stores it whole.
template <class Change>
Status Edit(const Handler& h, util::Call& c, Change change) {
  auto account = Read(h, c);
  if (!account) return Fail(account.error());
  if (auto st = change(*account); !st) return st;
  return base::UpdateAccount(*h.nurvDB, *account);
}

Status LockBill(const Handler& h, util::Call& c, bool lock, base::LockBillResp& resp) {
  std::string month = c.Query("month");
  if (auto st = Edit(h, c, [&](base::Account& a) { return lock ? a.LockBill(month) : a.UnlockBill(month); }); !st) {
    return st;
  }
  resp.Data.Month = month;
  resp.Data.Locked = lock;
  return Ok();
}

// What the queued removal of an account's provider-side data needs.
struct DeleteAccountArgs {
  std::string UserId;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  static void Describe(common::RecordBuilder<DeleteAccountArgs>& b) {
    NURV_FIELD(b, UserId, "userId");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, AccountName, "accountName");
    NURV_FIELD(b, AccountType, "accountType");
  }
};

std::string Owner(const util::Call& c) { return c.meta.Claim ? c.meta.Claim->UserId : std::string(); }

// Whether the cron worker would run a schedule: enabled, five fields of cron
// characters, cron on and demo mode off. The full expression check is the
// cron worker's once it offers one.
bool Scheduled(const Handler& h, const base::AccountCronSpec& spec) {
  if (!spec.Enabled || !h.config || !h.config->GetBool("cron.enabled") || h.config->GetBool("mode.demo")) {
    return false;
  }
  int fields = 0;
  bool in_field = false;
  for (char ch : spec.Spec) {
    if (ch == ' ' || ch == '\t') {
      in_field = false;
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::string_view("*,-/?").contains(ch)) return false;
    if (!in_field) ++fields;
    in_field = true;
  }
  return fields == 5;
}

// An empty currency by the location: "USD" for "global", else "CNY".
void DefaultCurrency(base::Account& a) {
  if (a.Currency.empty()) a.Currency = a.Location == "global" ? "USD" : "CNY";
}

// The currency of the adapter's bill status when it answers; else the default.
void BillStatusCurrency(base::Provider& p, const util::Call& c, base::Account& a) {
  if (auto status = p.GetBillStatus(c.meta, a, ""); status) {
    a.Currency = status->Currency;
  } else {
    DefaultCurrency(a);
  }
}

// The members every read answer computes: mask, schedules, filter and
// resource-bill support.
void ComputeCommon(const Handler& h, base::Provider& p, const util::Call& c, base::Account& a) {
  p.RemoveSensitive(a);
  a.CronSpec.Scheduled = Scheduled(h, a.CronSpec);
  a.ResourceCronSpec.Scheduled = Scheduled(h, a.ResourceCronSpec);
  auto filter = p.IsFilterSupported(c.meta, a);
  a.IsFilterSupported = filter && *filter;
  a.HasResourceBill = p.HasResourceBill(a);
}

// A credential sent back as the mask is no credential: the adapter would
// otherwise seal the mask as the secret.
template <class Req>
Req WithoutMaskedCredentials(const Req& req) {
  Req out = req;
  std::erase_if(out.Credential, [](const auto& kv) { return kv.second == audit::kCredentialMask; });
  return out;
}

void CopyPermissions(const base::AccountPermissionWrap& w, auto& data) {
  data.Permissions = w.PermissionList;
  data.PolicyList = w.PolicyList;
}

}  // namespace

std::set<std::string> ParseQueryIdSet(const util::Call& c, std::string_view key) {
  std::set<std::string> ids;
  for (const std::string& value : c.http.QueryValues(key)) {
    size_t start = 0;
    while (start <= value.size()) {
      size_t end = value.find(',', start);
      if (end == std::string::npos) end = value.size();
      std::string_view piece(value.data() + start, end - start);
      while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
      while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
      if (!piece.empty()) ids.emplace(piece);
      start = end + 1;
    }
  }
  return ids;
}

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Every route reads the main database; without it none is offered.
  if (!entries.NurvDb || !entries.ConfigEntry) return;
  auto h = std::make_shared<const Handler>(Handler{
      entries.Jobs,
      entries.NurvDb,
      std::make_shared<rbac::Manager>(entries.NurvDb),
      entries.ConfigEntry,
      std::make_shared<audit::Manager>(entries.NurvDb, base::SmtpSource{}),
      nullptr,
  });
  util::Routes routes(router, util::RouteEnv::From(entries), "account");
  using util::NoBody;

  routes.GET<NoBody, base::ListAccountsResp>(std::string(kAccount), "List accounts")
      .Handle([h](util::Call& c, const NoBody&, base::ListAccountsResp& resp) -> Status {
        auto accounts = base::ListAccounts(*h->nurvDB, Owner(c));
        if (!accounts) return Fail(accounts.error());
        std::set<std::string> wanted = ParseQueryIdSet(c, "accountIds");
        for (base::Account& a : *accounts) {
          if (!wanted.empty() && !wanted.contains(a.Id)) continue;
          auto provider = base::GetProvider(a.Type);
          if (!provider) continue;
          auto groups = provider->ListBillGroups(c.meta);
          a.Groups = groups ? *groups : std::vector<std::string>{};
          BillStatusCurrency(*provider, c, a);
          ComputeCommon(*h, *provider, c, a);
          resp.Data.AccountList.push_back(std::move(a));
        }
        std::stable_sort(resp.Data.AccountList.begin(), resp.Data.AccountList.end(),
                         [](const base::Account& x, const base::Account& y) {
                           return std::tie(x.Type, x.Name) < std::tie(y.Type, y.Name);
                         });
        return Ok();
      });

  routes.POST<base::ActionReq, base::ActionResp>("/v1/nurv/prov/action", "Provider action")
      .Guarded()
      .Handle([](util::Call& c, const base::ActionReq& req, base::ActionResp& resp) -> Status {
        if (req.Provider.empty()) return Fail(Error::Plain("invalid provider"));
        auto provider = base::GetProvider(req.Provider);
        if (!provider) return Fail(nerr::BadProvider());
        auto out = provider->Action(c.meta, req, nullptr);
        if (!out) return Fail(out.error());
        resp.Data.Data = std::move(*out);
        return Ok();
      });

  routes.POST<base::ActionReq, base::ActionResp>(Path("/action"), "Account action")
      .Guarded()
      .Handle([h](util::Call& c, const base::ActionReq& req, base::ActionResp& resp) -> Status {
        // The body is bound first; the stored type decides the adapter.
        auto account = Read(*h, c);
        if (!account) return Fail(account.error());
        auto provider = account->Type.empty() ? nullptr : base::GetProvider(account->Type);
        if (!provider) return Fail(Error::Plain("invalid provider"));
        // Opened in memory only; this copy is never stored.
        if (auto st = provider->DecryptSensitive(c.meta, *account); !st) return st;
        auto out = provider->Action(c.meta, req, &*account);
        if (!out) return Fail(out.error());
        resp.Data.Data = std::move(*out);
        return Ok();
      });

  routes.PUT<base::CreateAccountReq, base::CreateAccountResp>(std::string(kAccount), "Create account")
      .Guarded()
      .Handle([h](util::Call& c, const base::CreateAccountReq& sent, base::CreateAccountResp& resp) -> Status {
        base::CreateAccountReq req = WithoutMaskedCredentials(sent);
        auto provider = base::GetProvider(req.Type);
        if (!provider) return Fail(nerr::BadProvider());
        auto built = provider->CreateAccount(c.meta, req);
        if (!built) return Fail(built.error());
        base::Account& a = *built;
        a.UserId = Owner(c);
        a.CronSpec.Enabled = true;
        a.CronSpec.Spec = "0 0 * * *";
        // Asked before storing, so that its failure leaves nothing stored.
        auto groups = provider->ListBillGroups(c.meta);
        if (!groups) return Fail(groups.error());
        if (auto st = base::CreateAccount(*h->nurvDB, a); !st) return st;
        provider->RemoveSensitive(a);
        a.CronSpec.Scheduled = Scheduled(*h, a.CronSpec);
        a.Groups = std::move(*groups);
        a.HasResourceBill = provider->HasResourceBill(a);
        resp.Data.Account = a;
        if (h->auditManager && c.meta.User) (void)h->auditManager->CreateAccount(*c.meta.User, a, req);
        if (!h->syncNewAccount) {
          spdlog::default_logger()->warn("no first sync queued for account {}: no cron worker offers it", a.Id);
        } else if (auto st = h->syncNewAccount(c.meta, a.Id); !st) {
          spdlog::default_logger()->error("first sync of account {} not queued: {}", a.Id, st.error().Text());
        }
        return Ok();
      });

  routes.POST<base::UpdateAccountReq, base::UpdateAccountResp>(std::string(kOne), "Update account")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const base::UpdateAccountReq& sent, base::UpdateAccountResp& resp) -> Status {
        base::UpdateAccountReq req = WithoutMaskedCredentials(sent);
        auto stored = Read(*h, c);
        if (!stored) return Fail(stored.error());
        auto provider = base::GetProvider(stored->Type);
        if (!provider) return Fail(nerr::BadProvider());
        auto updated = provider->UpdateAccount(c.meta, *stored, req);
        if (!updated) return Fail(updated.error());
        base::Account& a = *updated;
        if (req.ResourceCronSpec) {
          a.ResourceCronSpec.Enabled = req.ResourceCronSpec->Enabled;
          a.ResourceCronSpec.Spec = req.ResourceCronSpec->Spec;
        }
        if (auto st = base::UpdateAccount(*h->nurvDB, a); !st) return st;
        provider->RemoveSensitive(a);
        a.CronSpec.Scheduled = Scheduled(*h, a.CronSpec);
        a.ResourceCronSpec.Scheduled = Scheduled(*h, a.ResourceCronSpec);
        auto groups = provider->ListBillGroups(c.meta);
        if (!groups) return Fail(groups.error());
        a.Groups = std::move(*groups);
        a.HasResourceBill = provider->HasResourceBill(a);
        resp.Data.Account = a;
        if (h->auditManager && c.meta.User) (void)h->auditManager->UpdateAccount(*c.meta.User, a, req);
        return Ok();
      });

  routes.GET<NoBody, base::GetAccountResp>(std::string(kOne), "Get account")
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::GetAccountResp& resp) -> Status {
        const std::string id = c.Param("accountId");
        if (std::string access = c.Header("X-Rbac-Access-ID"); !access.empty()) {
          if (auto st = h->rbacManager->UpdateMetaForSharedAccount(c.meta, access, id); !st) return st;
        }
        auto account = base::GetAccount(*h->nurvDB, Owner(c), id);
        if (!account) return Fail(account.error());
        base::Account& a = *account;
        DefaultCurrency(a);
        auto provider = base::GetProvider(a.Type);
        if (!provider) return Fail(nerr::BadProvider());
        auto groups = provider->ListBillGroups(c.meta);
        if (!groups) return Fail(groups.error());
        BillStatusCurrency(*provider, c, a);
        ComputeCommon(*h, *provider, c, a);
        a.Groups = std::move(*groups);
        resp.Data.Account = std::move(a);
        return Ok();
      });

  routes.DELETE<NoBody, base::DeleteAccountResp>(std::string(kOne), "Delete account")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::DeleteAccountResp& resp) -> Status {
        auto account = Read(*h, c);
        if (!account) return Fail(account.error());
        if (!base::GetProvider(account->Type)) return Fail(nerr::BadProvider());
        // Without the job engine the provider's data could never be removed:
        // refuse before deleting anything.
        if (!h->jobs || !h->jobs->Client()) {
          return Fail(nerr::SysError(Error::Plain("the job engine is not available")));
        }
        const base::Account& a = *account;
        int64_t job_id = 0;
        auto st = base::DeleteAccountWith(*h->nurvDB, a.UserId, a.Id, [&](base::Tx& tx) -> Status {
          jobs::queue::InsertOpts opts;
          opts.Queue = "ops";
          auto job = h->jobs->Client()->InsertTx(
              tx, "delete_account", common::ToJson(DeleteAccountArgs{a.UserId, a.Id, a.Name, a.Type}), opts);
          if (!job) return Fail(job.error());
          job_id = job->Job.Id;
          return Ok();
        });
        if (!st) return st;
        resp.Data.Success = true;
        if (job_id != 0) resp.Data.JobId = "r" + std::to_string(job_id);
        if (h->auditManager && c.meta.User) (void)h->auditManager->DeleteAccount(*c.meta.User, a);
        return Ok();
      });

  routes.POST<base::CheckAccountPermissionsReq, base::CheckAccountPermissionsResp>(
          "/v1/nurv/prov/account/permissions", "Check account permissions")
      .Guarded()
      .Handle([h](util::Call& c, const base::CheckAccountPermissionsReq& req,
                  base::CheckAccountPermissionsResp& resp) -> Status {
        // With an account its stored type decides the adapter, so no adapter
        // is handed another provider's credentials.
        std::optional<base::Account> account;
        if (!req.AccountId.empty()) {
          auto read = base::GetAccount(*h->nurvDB, Owner(c), req.AccountId);
          if (!read) return Fail(read.error());
          if (!req.Type.empty() && req.Type != read->Type) {
            return Fail(nerr::BadRequest(Error::Plain("type differs from the account's type")));
          }
          account = std::move(*read);
        }
        auto provider = base::GetProvider(account ? account->Type : req.Type);
        if (!provider) return Fail(nerr::BadProvider());
        auto w = provider->CheckAccountPermissions(c.meta, req, account ? &*account : nullptr);
        if (!w) return Fail(w.error());
        resp.Data.ValidationSupported = w->ValidationSupported;
        CopyPermissions(*w, resp.Data);
        return Ok();
      });

  routes.GET<NoBody, base::ListAccountPermissionsResp>("/v1/nurv/prov/account/permissions", "List account permissions")
      .Handle([](util::Call& c, const NoBody&, base::ListAccountPermissionsResp& resp) -> Status {
        std::string type = c.Query("type");
        if (type.empty()) return Fail(nerr::BadAccount());
        auto provider = base::GetProvider(type);
        if (!provider) return Fail(nerr::BadProvider());
        auto w = provider->ListAccountPermissions(c.meta);
        if (!w) return Fail(w.error());
        CopyPermissions(*w, resp.Data);
        return Ok();
      });

  routes.GET<NoBody, util::OwnAnswerResp>("/v1/nurv/prov/account/download", "Download accounts")
      .File()
      .Handle([](util::Call&, const NoBody&, util::OwnAnswerResp&) { return NotBuilt("downloadAccounts"); });

  routes.POST<NoBody, base::LockAccountResp>(Path("/lock"), "Lock account")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::LockAccountResp& resp) -> Status {
        if (auto st = Edit(*h, c, [](base::Account& a) { return a.Locked = true, Ok(); }); !st) return st;
        resp.Data.Locked = true;
        return Ok();
      });

  routes.POST<NoBody, base::LockAccountResp>(Path("/unlock"), "Unlock account")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::LockAccountResp& resp) -> Status {
        auto account = Read(*h, c);
        if (!account) return Fail(account.error());
        // Only the lock column: a false flag would be skipped as empty.
        account->Locked = false;
        if (auto st = base::UpdateAccountLock(*h->nurvDB, *account); !st) return st;
        resp.Data.Locked = false;
        return Ok();
      });

  routes.GET<NoBody, base::CheckAccountHealthResp>(Path("/cred-health"), "Check account credential health")
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::CheckAccountHealthResp& resp) -> Status {
        resp.Data.Health = {"UNSUPPORTED", "UNSUPPORTED", "UNSUPPORTED"};
        auto account = Read(*h, c);
        if (!account) return Fail(nerr::BadAccountId());
        if (h->config && h->config->GetBool("mode.demo")) return Ok();
        auto provider = base::GetProvider(account->Type);
        if (!provider) return Fail(nerr::BadProvider());
        base::CredHealth health = provider->CheckCred(c.meta, *account);
        if (!health.Code.empty() || !health.Message.empty() || !health.Data.empty()) resp.Data.Health = health;
        return Ok();
      });

  routes.POST<NoBody, base::LockBillResp>(Path("/bill/lock"), "Lock bill month")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::LockBillResp& resp) { return LockBill(*h, c, true, resp); });

  routes.POST<NoBody, base::UnlockBillResp>(Path("/bill/unlock"), "Unlock bill month")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::UnlockBillResp& resp) { return LockBill(*h, c, false, resp); });

  routes.POST<base::SetBillOverrideReq, base::SetBillOverrideResp>(Path("/bill/override"), "Set bill override")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const base::SetBillOverrideReq& req, base::SetBillOverrideResp& resp) -> Status {
        // Without both keys nothing would be stored: refused rather than
        // answered as a success.
        if (req.Timestamp.empty() || req.GroupBy.empty()) {
          return Fail(nerr::BadRequest(Error::Plain("timestamp and groupBy are both required")));
        }
        auto st = Edit(*h, c, [&](base::Account& a) {
          a.SetBillOverride(req.Timestamp, req.GroupBy, req.Overrides);
          return Ok();
        });
        if (!st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.POST<base::GetBillOverrideReq, base::GetBillOverrideResp>(Path("/bill/override/list"), "Get bill override")
      .Param(util::AccountIdParam())
      .Handle([](util::Call&, const base::GetBillOverrideReq&, base::GetBillOverrideResp&) {
        return NotBuilt("getBillOverride");
      });

  routes.POST<base::UpdateBillApiReq, base::UpdateBillApiResp>(Path("/billApi"), "Update bill API")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const base::UpdateBillApiReq& req, base::UpdateBillApiResp& resp) -> Status {
        if (auto st = Edit(*h, c, [&](base::Account& a) { return a.BillApi = req.BillApi, Ok(); }); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.GET<NoBody, base::ListProvTypesResp>("/v1/nurv/prov/types", "List provider types")
      .NoToken()
      .Handle([](util::Call&, const NoBody&, base::ListProvTypesResp& resp) -> Status {
        for (const auto& [name, provider] : base::ListProviders()) {
          if (const base::Def* def = provider->GetDef()) resp.Data.DefList.push_back(*def);
        }
        std::stable_sort(resp.Data.DefList.begin(), resp.Data.DefList.end(),
                         [](const base::Def& a, const base::Def& b) { return a.Index < b.Index; });
        return Ok();
      });

  routes.GET<NoBody, base::GetUserAccountsResp>("/v1/nurv/prov/user/accounts", "List the user's accounts")
      .Handle([h](util::Call& c, const NoBody&, base::GetUserAccountsResp& resp) -> Status {
        auto own = base::ListAccounts(*h->nurvDB, Owner(c));
        if (!own) return Fail(own.error());
        auto shared = h->rbacManager->ListAllSharedAccountsSummary(c.meta);
        if (!shared) return Fail(shared.error());
        for (const base::Account& a : *own) {
          auto provider = base::GetProvider(a.Type);
          if (!provider || !provider->GetDef()) {
            spdlog::default_logger()->warn("provider not found provider={}", a.Type);
            continue;
          }
          base::AccountSlimWithAccess e;
          e.UniqId = e.Id = a.Id;
          e.Name = a.Name;
          e.Type = a.Type;
          e.Currency = a.Currency;
          e.DefaultGroupBy = a.DefaultGroupBy;
          e.Groups = provider->GetDef()->Groups;
          e.OwnerId = a.UserId;
          if (c.meta.User) {
            e.OwnerEmail = c.meta.User->Email;
            e.OwnerName = c.meta.User->FullName;
          }
          resp.Data.Accounts.push_back(std::move(e));
        }
        for (const base::SharedAccount& s : *shared) {
          base::AccountSlimWithAccess e;
          e.UniqId = s.AccountId + "::" + s.RbacAccessId;
          e.Id = s.AccountId;
          e.Name = s.AccountName;
          e.Type = s.AccountType;
          e.IsUserShared = s.RbacAccessId.starts_with("rua");
          e.IsTeamShared = s.RbacAccessId.starts_with("rta");
          e.RbacAccessId = s.RbacAccessId;
          e.OwnerId = s.AdminId;
          e.OwnerEmail = s.AdminEmail;
          e.OwnerName = s.AdminName;
          e.Currency = s.Currency;
          e.Groups = s.Groups;
          e.DefaultGroupBy = s.DefaultGroupBy;
          resp.Data.Accounts.push_back(std::move(e));
        }
        return Ok();
      });

  routes.POST<base::UpdateAnomalyParamsOnDemandReq, base::UpdateAnomalyParamsResp>(
          Path("/bill/anomaly/params/ondemand"), "Update account anomaly parameters on demand")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([](util::Call&, const base::UpdateAnomalyParamsOnDemandReq&, base::UpdateAnomalyParamsResp&) {
        return NotBuilt("updateAnomalyParamsOnDemand");
      });

  routes.POST<base::UpdateAnomalyParamsSubscriptionReq, base::UpdateAnomalyParamsResp>(
          Path("/bill/anomaly/params/subscription"), "Update account anomaly subscription parameters")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([](util::Call&, const base::UpdateAnomalyParamsSubscriptionReq&, base::UpdateAnomalyParamsResp&) {
        return NotBuilt("updateAnomalyParamsSubscription");
      });

  routes.POST<base::UpdateUBillAnomalyParamsOnDemandReq, base::UpdateAnomalyParamsResp>(
          "/v1/nurv/domain/:domainId/bill/anomaly/params/ondemand", "Update unit anomaly parameters on demand")
      .Guarded()
      .Param(util::DomainIdParam())
      .Handle([](util::Call&, const base::UpdateUBillAnomalyParamsOnDemandReq&, base::UpdateAnomalyParamsResp&) {
        return NotBuilt("updateUBillAnomalyParamsOnDemand");
      });

  routes.POST<base::UpdateUBillAnomalyParamsSubscriptionReq, base::UpdateAnomalyParamsResp>(
          "/v1/nurv/domain/:domainId/bill/anomaly/params/subscription", "Update unit anomaly subscription parameters")
      .Guarded()
      .Param(util::DomainIdParam())
      .Handle([](util::Call&, const base::UpdateUBillAnomalyParamsSubscriptionReq&, base::UpdateAnomalyParamsResp&) {
        return NotBuilt("updateUBillAnomalyParamsSubscription");
      });

  routes.GET<NoBody, base::GetSkipBillDimsResp>(Path("/bill/skip"), "Get skipped bill dimensions")
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const NoBody&, base::GetSkipBillDimsResp& resp) -> Status {
        auto account = Read(*h, c);
        if (!account) return Fail(account.error().Code() == 3000 ? account.error() : nerr::BadAccount());
        resp.Data.Includes = account->SkipBillDims;
        return Ok();
      });

  routes.POST<base::UpdateSkipBillDimsReq, base::UpdateSkipBillDimsResp>(Path("/bill/skip"),
                                                                          "Update skipped bill dimensions")
      .Guarded()
      .Param(util::AccountIdParam())
      .Handle([h](util::Call& c, const base::UpdateSkipBillDimsReq& req, base::UpdateSkipBillDimsResp& resp) -> Status {
        auto account = Read(*h, c);
        if (!account) return Fail(account.error().Code() == 3000 ? account.error() : nerr::BadAccount());
        account->SkipBillDims = req.Includes;
        if (auto st = base::UpdateAccount(*h->nurvDB, *account); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });
}

}  // namespace nurv::api::account
