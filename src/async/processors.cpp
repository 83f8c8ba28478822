// The sync processors (all-sync, bill sync, export, action) and their builders.
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <boost/stacktrace.hpp>

#include "async/sync.h"
#include "cloudretry/cloudretry.h"
#include "error/nerr.h"
#include "jobs/manager.h"

namespace nurv::async {

namespace {

std::string HostName() {
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  return host;
}

bool Unsupported(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (e->IsCoded() && e->Code() >= 5000 && e->Code() <= 5004) return true;
  }
  return false;
}

common::Time Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// What differs between the four processors.
struct Kind {
  std::string_view step_name;
  std::string_view attempt_title;
  bool retry_permanent = false;  // the action processor tries three times regardless
  bool fail_on_any_error = false;  // the all-sync processor
};

template <class Payload>
class Processor : public processor {
 public:
  using Call = std::function<Status(base::ReqMeta&, jobs::JobProvider&, const base::Account&, const Payload&,
                                    const base::NewRecorderF&)>;
  Processor(jobs::Manager& m, Kind kind, Call call) : m_(m), kind_(kind), call_(std::move(call)) {}

  Status Process(const platform::Ctx& ctx, base::Job& job, const base::UpdateJobFunc& update) override {
    const jobs::Backend& b = m_.Deps();
    auto meta_r = jobs::JobMeta(b, job.UserId);
    if (!meta_r) return Fail(nerr::Wrap(meta_r.error()));
    base::ReqMeta meta = std::move(*meta_r);
    jobs::CancelWatch watch(ctx, meta);

    auto payload = common::FromJson<Payload>(job.Payload.text.empty() ? "null" : job.Payload.text);
    if (!payload) return Fail(nerr::IoError(payload.error()));
    if (payload->Account.Id.empty() || meta.Cancelled()) return Ok();

    auto step = std::make_shared<base::Step>();
    step->Name = fmt::format(fmt::runtime(kind_.step_name), payload->Account.Id);
    step->State = "running";
    step->StartedAt = Now();
    step->Index = static_cast<int64_t>(job.Steps.size());
    step->PersistFunc = [&job, &update] {
      if (auto st = update(job); !st) spdlog::warn("save steps of {}: {}", job.Id, st.error().Text());
    };
    job.Steps.push_back(step);
    meta.OnSkip = [step](std::string_view scope, const Error& err) {
      step->NewRecorder().Fail("[" + std::string(scope) + "] skipped", err);
    };

    try {
      return Run(meta, *step, *payload);
    } catch (const std::exception& e) {
      Fault(*step, e.what());
    } catch (...) {
      Fault(*step, "unknown fault");
    }
    return Ok();
  }

 private:
  // A fault inside an adapter: logged, and the step fails with a line naming it
  // (a step left "running" would let the job pass as a success).
  void Fault(base::Step& step, std::string_view what) {
    spdlog::error("panic occurred:\n{} msg={}", boost::stacktrace::to_string(boost::stacktrace::stacktrace()), what);
    step.NewRecorder().Warn("Fault: " + std::string(what));
    step.Finish("failed");
  }

  Status Run(base::ReqMeta& meta, base::Step& step, const Payload& payload) {
    const jobs::Backend& b = m_.Deps();
    // getAccount
    auto acc = b.GetAccount(meta.Claim->UserId, payload.Account.Id);
    if (!acc) {
      step.NewRecorder().Warn("Get account instance failed, maybe account has been deleted, terminate job");
      spdlog::warn("get account {}: {}", payload.Account.Id, acc.error().Text());
      step.Finish("failed");
      return Fail(acc.error());
    }
    step.NewRecorder().Title(fmt::format("Get account instance, type: {}, name: {}, Id: {}", acc->Type, acc->Name,
                                         acc->Id));
    // getProvider
    auto provider = b.GetProvider ? b.GetProvider(acc->Type) : nullptr;
    if (!provider) {
      step.NewRecorder().Warn("Get provider failed, maybe account has been deleted, terminate job");
      step.Finish("failed");
      return Fail(Error::Plain("failed to get provider"));
    }
    step.NewRecorder().Title("Get provider success");
    // decryptAccount
    if (auto st = provider->DecryptSensitive(meta, *acc); !st) {
      step.NewRecorder().Warn("Decrypt account sensitive fields failed, terminate job");
      step.Finish("failed");
      spdlog::warn("decrypt account {}: {}", acc->Id, st.error().Text());
      return st;
    }
    step.NewRecorder().Title("Decrypt account sensitive fields success");

    std::shared_ptr<base::Step> self = step.shared_from_this();
    base::NewRecorderF recorder = [self] { return self->NewRecorder(); };
    bool any_error = false;
    for (int n = 1; n <= 3 && !meta.Cancelled(); ++n) {
      step.NewRecorder().Title(fmt::format(fmt::runtime(kind_.attempt_title), n));
      Status st = call_(meta, *provider, *acc, payload, recorder);
      if (st) {
        std::lock_guard lk(step.Lock);
        step.State = "success";
        break;
      }
      any_error = true;
      spdlog::warn("sync {} attempt {}: {}", acc->Id, n, st.error().Text());
      if (Unsupported(st.error())) {
        step.NewRecorder().Warn("Unsupported, terminate job");
        break;
      }
      if (!kind_.retry_permanent && cloudretry::IsPermanent(st.error())) {
        step.NewRecorder().Warn("Non-retryable error, stop retrying: " + base::Brief(st.error()));
        break;
      }
      step.NewRecorder().Warn("Failed, retry: " + base::Brief(st.error()));
    }
    bool running;
    {
      std::lock_guard lk(step.Lock);
      running = step.State == "running";
    }
    step.Finish(running || (kind_.fail_on_any_error && any_error) ? "failed" : "success");
    return Ok();
  }

  jobs::Manager& m_;
  Kind kind_;
  Call call_;
};

// The builders' common part.
template <class Req>
std::vector<base::Job> Build(jobs::Manager& m, const base::ReqMeta& meta, const std::vector<std::string>& ids,
                             std::string_view type, std::string_view role,
                             const std::function<std::string(const base::AccountSlim&)>& payload) {
  std::string user = meta.Claim ? meta.Claim->UserId : std::string();
  std::map<std::string, base::Account> accounts;
  if (auto r = m.Deps().ListAccountsWithIdsAsMap(ids); r) {
    accounts = std::move(*r);
  } else {
    spdlog::warn("failed to list account error={}", r.error().Text());
  }
  std::vector<base::Job> out;
  std::string host = HostName();
  for (const auto& id : ids) {
    auto it = accounts.find(id);
    if (it == accounts.end() || it->second.UserId != user) continue;
    base::AccountSlim slim;
    slim.Id = id;
    slim.Name = it->second.Name;
    slim.UserId = user;  // the requesting user, as the job's owner
    slim.Type = it->second.Type;
    base::Job j;
    j.Id = newJobId(type);
    j.Type = type;
    j.InvokedRole = role;
    j.InvokedInstance = host;
    j.UserId = user;
    j.Filter = "[" + id + "]";
    j.Payload.text = payload(slim);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

std::unique_ptr<processor> ProcessorFor(jobs::Manager& m, std::string_view type) {
  if (type == kSyncAll) {
    return std::make_unique<Processor<SyncAllPayload>>(
        m, Kind{"▶️ Sync all for id:{}", "Sync billing data, attempt {}", false, true},
        [](base::ReqMeta& meta, jobs::JobProvider& p, const base::Account& a, const SyncAllPayload& pl,
           const base::NewRecorderF& rec) {
          jobs::SyncBillsReq req;
          req.PersistFullTimeRange = pl.PersistFullTimeRange;
          req.IsSyncAll = true;
          req.ExportBills = true;
          req.Recorder = rec;
          return p.SyncBills(meta, a, req);
        });
  }
  if (type == kSyncBills) {
    return std::make_unique<Processor<SyncBillPayload>>(
        m, Kind{"▶️ Sync bills for id:{}", "Sync billing data, attempt {}"},
        [](base::ReqMeta& meta, jobs::JobProvider& p, const base::Account& a, const SyncBillPayload& pl,
           const base::NewRecorderF& rec) {
          jobs::SyncBillsReq req = pl.Req;
          req.Recorder = rec;
          return p.SyncBills(meta, a, req);
        });
  }
  if (type == kExportBills) {
    return std::make_unique<Processor<ExportBillPayload>>(
        m, Kind{"▶️ Sync bills for id:{}", "Uploading billing data, {} time"},
        [](base::ReqMeta& meta, jobs::JobProvider& p, const base::Account& a, const ExportBillPayload& pl,
           const base::NewRecorderF& rec) {
          jobs::ExportBillsReq req = pl.Req;
          req.Recorder = rec;
          return p.ExportBills(meta, a, req);
        });
  }
  if (type == kNurvAction) {
    return std::make_unique<Processor<NurvActionPayload>>(
        m, Kind{"▶️ Run nurv action for id:{}", "Sync billing data, attempt {}", true, false},
        [](base::ReqMeta& meta, jobs::JobProvider& p, const base::Account& a, const NurvActionPayload& pl,
           const base::NewRecorderF& rec) { return p.NurvAction(meta, a, pl.Req, rec); });
  }
  // The resource sync's processor is not part of this build.
  return nullptr;
}

std::vector<base::Job> NewSyncAllJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::SyncAllReq& req,
                                     std::string_view role) {
  return Build<jobs::SyncAllReq>(m, meta, req.AccountIds, kSyncAll, role, [&](const base::AccountSlim& a) {
    SyncAllPayload p;
    p.Account = a;
    p.PersistFullTimeRange = req.PersistFullTimeRange;
    return common::ToJson(p);
  });
}

std::vector<base::Job> NewSyncBillsJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::SyncBillsReq& req,
                                       std::string_view role) {
  return Build<jobs::SyncBillsReq>(m, meta, req.AccountIds, kSyncBills, role, [&](const base::AccountSlim& a) {
    SyncBillPayload p;
    p.Req = req;
    p.Account = a;
    return common::ToJson(p);
  });
}

std::vector<base::Job> NewExportBillsJob(jobs::Manager& m, const base::ReqMeta& meta,
                                         const jobs::ExportBillsReq& req, std::string_view role) {
  return Build<jobs::ExportBillsReq>(m, meta, req.AccountIds, kExportBills, role, [&](const base::AccountSlim& a) {
    ExportBillPayload p;
    p.Req = req;
    p.Account = a;
    return common::ToJson(p);
  });
}

std::vector<base::Job> NewNurvActionJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::NurvActionReq& req,
                                        std::string_view role) {
  return Build<jobs::NurvActionReq>(m, meta, req.AccountIds, kNurvAction, role, [&](const base::AccountSlim& a) {
    NurvActionPayload p;
    p.Req = req;
    p.Account = a;
    return common::ToJson(p);
  });
}

}  // namespace nurv::async
