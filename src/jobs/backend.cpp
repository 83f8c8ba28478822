#include "jobs/backend.h"

#include <spdlog/spdlog.h>

#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_users.h"
#include "base/db/nurvdb_vtag.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::jobs {

Error NotBuilt(std::string_view what) { return nerr::New("not built yet: " + std::string(what)); }

namespace {

// The registered adapter, called through.
class ContractProvider : public JobProvider {
 public:
  explicit ContractProvider(std::shared_ptr<base::Provider> p) : p_(std::move(p)) {}
  Status DecryptSensitive(base::ReqMeta& meta, base::Account& account) override {
    return p_->DecryptSensitive(meta, account);
  }
  Status SyncBills(base::ReqMeta& meta, const base::Account& account, const SyncBillsReq& req) override {
    return p_->SyncBills(meta, account, req);
  }
  Status ExportBills(base::ReqMeta& meta, const base::Account& account, const ExportBillsReq& req) override {
    return p_->ExportBills(meta, account, req);
  }
  Status NurvAction(base::ReqMeta& meta, const base::Account& account, const NurvActionReq& req,
                    const base::NewRecorderF& recorder) override {
    return p_->NurvAction(meta, account, req, recorder);
  }
  Status DeleteAccount(base::ReqMeta& meta, const base::Account& account) override {
    return p_->DeleteAccount(meta, account);
  }
  Status PurgeBills(base::ReqMeta& meta, const base::Account& account, const PurgeABillReq& req) override {
    return p_->PurgeBills(meta, account, req);
  }
  Status TagVTagResource(base::ReqMeta& meta, const base::Account& account,
                         const TagVTagResourceReq& req) override {
    return p_->TagVTagResource(meta, account, req);
  }

 private:
  std::shared_ptr<base::Provider> p_;
};

}  // namespace

Backend DefaultBackend(std::shared_ptr<base::NurvDB> db) {
  Backend b;
  b.GetProvider = [](std::string_view type) -> std::shared_ptr<JobProvider> {
    auto p = base::GetProvider(type);
    if (!p) return nullptr;
    return std::make_shared<ContractProvider>(std::move(p));
  };
  b.GetAccount = [db](std::string_view user, std::string_view id) -> Result<base::Account> {
    if (!db) return Fail(nerr::BadAccount());
    return base::GetAccount(*db, user, id);
  };
  b.ListAccountsWithIdsAsMap = [db](const std::vector<std::string>& ids)
      -> Result<std::map<std::string, base::Account>> {
    if (!db) return std::map<std::string, base::Account>();
    return base::ListAccountsWithIdsAsMap(*db, ids);
  };
  b.GetUserById = [db](std::string_view id) -> Result<base::User> {
    if (!db) return Fail(nerr::BadUser());
    return base::GetUserById(*db, id);
  };
  b.GetVTagMappingGroupWithId = [db](std::string_view user_id,
                                     std::string_view id) -> Result<std::optional<VTagMappingGroup>> {
    if (!db) return Fail(nerr::New("no main database"));
    auto g = base::GetVTagMappingGroupWithId(*db, user_id, id);
    if (!g) return Fail(g.error());
    if (!g->has_value()) return std::optional<VTagMappingGroup>();
    auto& s = **g;
    return std::optional<VTagMappingGroup>(VTagMappingGroup{s.Id, s.UserId, s.AccountId, s.KeyId, s.ValId,
                                                            s.Includes, s.Nrns, s.Status, s.Error, s.Processed,
                                                            s.TotalCount});
  };
  b.UntagVTagMappingGroup = [db](std::string_view user_id, const VTagMappingGroup& g) -> Status {
    if (!db) return Fail(nerr::New("no main database"));
    base::VTagMappingGroup s;
    s.Id = g.Id;
    s.UserId = g.UserId;
    s.AccountId = g.AccountId;
    s.KeyId = g.KeyId;
    s.ValId = g.ValId;
    return base::UntagVTagMappingGroup(db->GetDBRaw(), user_id, s);
  };
  b.UpdateVTagMappingGroupError = [db](std::string_view id, std::string_view text) -> Status {
    if (!db) return Fail(nerr::New("no main database"));
    return base::UpdateVTagMappingGroupError(*db, id, text);
  };
  b.NewCursor = [] { return std::make_shared<platform::Cursor>(spdlog::default_logger(), nullptr, "jobs", "job"); };
  return b;
}

Result<base::ReqMeta> JobMeta(const Backend& b, std::string_view user_id) {
  base::ReqMeta meta = base::NewReqMeta(b.NewCursor ? b.NewCursor() : nullptr);
  meta.Claim->UserId = user_id;
  auto user = b.GetUserById(user_id);
  if (!user) return Fail(user.error());
  meta.User = std::make_shared<const base::User>(std::move(*user));
  return meta;
}

CancelWatch::CancelWatch(const platform::Ctx& ctx, const base::ReqMeta& meta) : watch_(ctx.WithCancel()) {
  thread_ = std::thread([w = watch_, ctx, flag = meta.Cancel] {
    w.Wait();
    if (ctx.Done() && flag) flag->store(true);
  });
}

void CancelWatch::Stop() {
  watch_.Cancel();
  if (thread_.joinable()) thread_.join();
}

}  // namespace nurv::jobs
