#include "jobs/backend.h"

#include <spdlog/spdlog.h>

#include "base/contract/provider_registry.h"
#include "base/db/nurvdb_users.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::jobs {

void TimePeriod::Describe(common::RecordBuilder<TimePeriod>& b) {
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
}

void SyncBillsReq::Describe(common::RecordBuilder<SyncBillsReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, TimePeriod, "timePeriod").OmitEmpty();
  NURV_FIELD(b, PersistFullTimeRange, "persistFullTimeRange");
  NURV_FIELD(b, IsSyncAll, "isSyncAll");
  NURV_FIELD(b, ExportBills, "exportBills");
}

void ExportBillsReq::Describe(common::RecordBuilder<ExportBillsReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, TimePeriod, "timePeriod").OmitEmpty();
}

void NurvActionReq::Describe(common::RecordBuilder<NurvActionReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, Action, "action");
}

void SyncAllReq::Describe(common::RecordBuilder<SyncAllReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, PersistFullTimeRange, "persistFullTimeRange");
}

void PurgeABillReq::Describe(common::RecordBuilder<PurgeABillReq>& b) { NURV_FIELD(b, TimePeriod, "timePeriod"); }

void TagVTagResourceReq::Describe(common::RecordBuilder<TagVTagResourceReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, TagKeyId, "tagKeyId");
  NURV_FIELD(b, TagValId, "tagValId");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Nrns, "nrns");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, OverrideExisting, "overrideExisting");
}

Error NotBuilt(std::string_view what) { return nerr::New("not built yet: " + std::string(what)); }

namespace {

// An adapter is registered, but this build has no provider operations to call.
class UnbuiltProvider : public JobProvider {
 public:
  Status DecryptSensitive(base::ReqMeta&, base::Account&) override { return Fail(NotBuilt("provider contract")); }
  Status SyncBills(base::ReqMeta&, const base::Account&, const SyncBillsReq&) override {
    return Fail(NotBuilt("provider contract"));
  }
  Status ExportBills(base::ReqMeta&, const base::Account&, const ExportBillsReq&) override {
    return Fail(NotBuilt("provider contract"));
  }
  Status NurvAction(base::ReqMeta&, const base::Account&, const NurvActionReq&, const base::NewRecorderF&) override {
    return Fail(NotBuilt("provider contract"));
  }
  Status DeleteAccount(base::ReqMeta&, const base::Account&) override { return Fail(NotBuilt("provider contract")); }
  Status PurgeBills(base::ReqMeta&, const base::Account&, const PurgeABillReq&) override {
    return Fail(NotBuilt("provider contract"));
  }
  Status TagVTagResource(base::ReqMeta&, const base::Account&, const TagVTagResourceReq&) override {
    return Fail(NotBuilt("provider contract"));
  }
};

}  // namespace

Backend DefaultBackend(std::shared_ptr<base::NurvDB> db) {
  Backend b;
  b.GetProvider = [](std::string_view type) -> std::shared_ptr<JobProvider> {
    if (!base::GetProvider(type)) return nullptr;
    return std::make_shared<UnbuiltProvider>();
  };
  b.GetAccount = [](std::string_view, std::string_view) -> Result<base::Account> {
    return Fail(NotBuilt("account storage"));
  };
  b.ListAccountsWithIdsAsMap = [](const std::vector<std::string>&) -> Result<std::map<std::string, base::Account>> {
    return Fail(NotBuilt("account storage"));
  };
  b.GetUserById = [db](std::string_view id) -> Result<base::User> {
    if (!db) return Fail(nerr::BadUser());
    return base::GetUserById(*db, id);
  };
  b.GetVTagMappingGroupWithId = [](std::string_view,
                                   std::string_view) -> Result<std::optional<VTagMappingGroup>> {
    return Fail(NotBuilt("virtual-tag group storage"));
  };
  b.UntagVTagMappingGroup = [](std::string_view, const VTagMappingGroup&) -> Status {
    return Fail(NotBuilt("virtual-tag group storage"));
  };
  b.UpdateVTagMappingGroupError = [](std::string_view, std::string_view) -> Status {
    return Fail(NotBuilt("virtual-tag group storage"));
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
