#include "jobs/ops.h"

#include <spdlog/spdlog.h>

#include "error/nerr.h"
#include "jobs/manager.h"

namespace nurv::jobs {

void DeleteAccountArgs::Describe(common::RecordBuilder<DeleteAccountArgs>& b) { NURV_EMBED(b, Owner); }

void PurgeBillsArgs::Describe(common::RecordBuilder<PurgeBillsArgs>& b) {
  NURV_EMBED(b, Owner);
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
}

void VTagApplyArgs::Describe(common::RecordBuilder<VTagApplyArgs>& b) {
  NURV_EMBED(b, Owner);
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Month, "month").OmitEmpty();
  NURV_FIELD(b, OverrideExisting, "overrideExisting").OmitEmpty();
}

namespace {

Result<std::shared_ptr<JobProvider>> ProviderOf(const Backend& b, std::string_view type) {
  auto p = b.GetProvider ? b.GetProvider(type) : nullptr;
  if (!p) return Fail(queue::JobCancel(Error::Plain("no provider " + std::string(type))));
  return p;
}

Result<base::Account> AccountOf(const Backend& b, std::string_view user_id, std::string_view account_id) {
  auto a = b.GetAccount(user_id, account_id);
  if (!a) {
    if (a.error().IsCoded() && a.error().Code() == 3003) return Fail(queue::JobCancel(a.error()));
    return Fail(a.error());
  }
  return a;
}

template <class Args>
class OpsWorker : public queue::Worker {
 public:
  explicit OpsWorker(Manager& m) : m_(m) {}
  std::chrono::milliseconds Timeout(const queue::JobRow&) override { return m_.Timeout("ops"); }
  Status Work(const platform::Ctx& ctx, const queue::JobRow& job) override {
    auto args = common::FromJson<Args>(job.Args);
    if (!args) return Fail(queue::JobCancel(args.error()));
    auto meta = JobMeta(m_.Deps(), args->Owner.UserId);
    if (!meta) return Fail(meta.error());
    // The adapters poll Cancel: a time-out or cancel of the job reaches them.
    CancelWatch watch(ctx, *meta);
    return Run(ctx, job, *args, *meta);
  }

 private:
  Status Run(const platform::Ctx& ctx, const queue::JobRow& job, const Args& args, base::ReqMeta& meta);
  Manager& m_;
};

template <>
Status OpsWorker<DeleteAccountArgs>::Run(const platform::Ctx&, const queue::JobRow&, const DeleteAccountArgs& a,
                                         base::ReqMeta& meta) {
  auto p = ProviderOf(m_.Deps(), a.Owner.AccountType);
  if (!p) return Fail(p.error());
  // The account's row is gone already: the adapter needs only these.
  base::Account acc;
  acc.Id = a.Owner.AccountId;
  acc.UserId = a.Owner.UserId;
  acc.Type = a.Owner.AccountType;
  return (*p)->DeleteAccount(meta, acc);
}

template <>
Status OpsWorker<PurgeBillsArgs>::Run(const platform::Ctx&, const queue::JobRow&, const PurgeBillsArgs& a,
                                      base::ReqMeta& meta) {
  auto acc = AccountOf(m_.Deps(), a.Owner.UserId, a.Owner.AccountId);
  if (!acc) return Fail(acc.error());
  auto p = ProviderOf(m_.Deps(), acc->Type);
  if (!p) return Fail(p.error());
  PurgeABillReq req;
  req.TimePeriod = {a.Start, a.End};
  return (*p)->PurgeBills(meta, *acc, req);
}

template <>
Status OpsWorker<VTagApplyArgs>::Run(const platform::Ctx& ctx, const queue::JobRow& job, const VTagApplyArgs& a,
                                     base::ReqMeta& meta) {
  const Backend& b = m_.Deps();
  auto group = b.GetVTagMappingGroupWithId(a.Owner.UserId, a.GroupId);
  if (!group) return Fail(group.error());
  if (!*group) return Fail(queue::JobCancel(Error::Plain("group deleted")));
  const VTagMappingGroup& g = **group;
  auto acc = AccountOf(b, g.UserId, g.AccountId);
  if (!acc) return Fail(acc.error());
  auto p = ProviderOf(b, acc->Type);
  if (!p) return Fail(p.error());
  if (auto st = b.UntagVTagMappingGroup(g.UserId, g); !st) return st;

  TagVTagResourceReq req;
  req.Month = a.Month;
  req.TagKeyId = g.KeyId;
  req.TagValId = g.ValId;
  req.GroupId = g.Id;
  req.Nrns = g.Nrns;
  req.Includes = g.Includes.Copy();
  req.OverrideExisting = a.OverrideExisting;
  Status st = (*p)->TagVTagResource(meta, *acc, req);
  if (st) {
    // Wait for the tagging the adapter started to reach an end.
    auto progress = m_.NewProgress(job.Id);
    while (true) {
      if (ctx.Sleep(m_.config().T.VTagPoll)) {
        st = Fail(*ctx.Err());
        break;
      }
      auto now = b.GetVTagMappingGroupWithId(g.UserId, g.Id);
      if (!now) {
        st = Fail(now.error());
        break;
      }
      if (!*now || (*now)->Status == "OK") break;
      if ((*now)->Status == "Failed") {
        st = Fail(Error::Plain((*now)->Error));
        break;
      }
      progress->Set((*now)->Processed, (*now)->TotalCount, "");
    }
    (void)progress->Flush();
  }
  if (!st && job.Attempt >= job.MaxAttempts) {
    (void)b.UpdateVTagMappingGroupError(g.Id, st.error().Text());
  }
  return st;
}

}  // namespace

void addWorkers(Manager& m) {
  m.AddWorker(std::string(DeleteAccountArgs::Kind()), std::make_shared<OpsWorker<DeleteAccountArgs>>(m));
  m.AddWorker(std::string(PurgeBillsArgs::Kind()), std::make_shared<OpsWorker<PurgeBillsArgs>>(m));
  m.AddWorker(std::string(VTagApplyArgs::Kind()), std::make_shared<OpsWorker<VTagApplyArgs>>(m));
}

}  // namespace nurv::jobs
