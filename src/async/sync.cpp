#include "async/sync.h"

#include <spdlog/spdlog.h>

#include "common/round.h"
#include "common/uid.h"
#include "jobs/manager.h"

namespace nurv::async {

void Args::Describe(common::RecordBuilder<Args>& b) {
  NURV_EMBED(b, Owner);
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Role, "role");
  NURV_FIELD(b, Instance, "instance");
  NURV_FIELD(b, Payload, "payload");
  NURV_FIELD(b, Uniq, "uniq");
}

void SyncAllPayload::Describe(common::RecordBuilder<SyncAllPayload>& b) {
  NURV_FIELD(b, Account, "account");
  NURV_FIELD(b, PersistFullTimeRange, "persistFullTimeRange");
}
void SyncBillPayload::Describe(common::RecordBuilder<SyncBillPayload>& b) {
  NURV_FIELD(b, Req, "req");
  NURV_FIELD(b, Account, "account");
}
void ExportBillPayload::Describe(common::RecordBuilder<ExportBillPayload>& b) {
  NURV_FIELD(b, Req, "req");
  NURV_FIELD(b, Account, "account");
}
void NurvActionPayload::Describe(common::RecordBuilder<NurvActionPayload>& b) {
  NURV_FIELD(b, Req, "req");
  NURV_FIELD(b, Account, "account");
}
void SyncResourcePayload::Describe(common::RecordBuilder<SyncResourcePayload>& b) {
  NURV_FIELD(b, Req, "req");
  NURV_FIELD(b, Account, "account");
}

namespace {

struct AccountOnly {
  std::optional<base::AccountSlim> Account;
  static void Describe(common::RecordBuilder<AccountOnly>& b) { NURV_FIELD(b, Account, "account"); }
};

std::optional<base::AccountSlim> PayloadAccount(std::string_view payload) {
  auto a = common::FromJson<AccountOnly>(payload);
  if (!a) return std::nullopt;
  return a->Account;
}

Result<std::string> EncodeSteps(const base::Job& job) {
  try {
    return common::ToJson(job.Steps);
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("encode steps: ") + e.what()));
  }
}

// The payload decoded into its record and re-encoded, with its account.
template <class P>
void ViewPayload(const base::Job& job, jobs::Job& v) {
  auto p = common::FromJson<P>(job.Payload.text.empty() ? "{}" : job.Payload.text);
  P rec = p ? *p : P{};
  v.Payload.text = common::ToJson(rec);
  v.AccountList = {rec.Account};
}

class SyncWorker : public jobs::queue::Worker {
 public:
  explicit SyncWorker(jobs::Manager& m) : m_(m) {}
  std::chrono::milliseconds Timeout(const jobs::queue::JobRow&) override { return m_.Timeout("sync"); }
  Status Work(const platform::Ctx& ctx, const jobs::queue::JobRow& row) override;

 private:
  jobs::Manager& m_;
};

Status SyncWorker::Work(const platform::Ctx& ctx, const jobs::queue::JobRow& row) {
  auto args = common::FromJson<Args>(row.Args);
  if (!args) return Fail(jobs::queue::JobCancel(args.error()));
  auto proc = ProcessorFor(m_, args->Type);
  if (!proc && args->Type == kSyncResource) {
    // The resource sync's processor is not part of this build.
    return Fail(jobs::queue::JobCancel(jobs::NotBuilt("resource sync")));
  }
  if (!proc) return Fail(jobs::queue::JobCancel(Error::Plain("unknown sync type " + args->Type)));

  base::Job job;
  job.Id = jobs::JobIdText(row.Id);
  job.Type = args->Type;
  job.UserId = args->Owner.UserId;
  job.InvokedRole = args->Role;
  job.InvokedInstance = args->Instance;
  job.State = "running";
  job.CreatedAt = row.CreatedAt;
  job.Payload = args->Payload;

  jobs::SyncState key{args->Owner.UserId, args->Owner.AccountId, args->Type, job.Id, args->Role, args->Instance};
  bool has_account = !args->Owner.AccountId.empty();
  if (has_account) {
    if (auto st = m_.SyncStarted(key); !st) return st;
  }

  progressSaver saver(std::chrono::seconds(1),
                      [this, id = row.Id](const std::string& bytes) { return m_.SaveSteps(id, bytes); });
  base::UpdateJobFunc update = [&saver](base::Job& j) -> Status {
    auto bytes = EncodeSteps(j);
    if (!bytes) return Fail(bytes.error());
    return saver.update(std::move(*bytes));
  };

  Status outcome = proc->Process(ctx, job, update);
  auto bytes = EncodeSteps(job);
  Status fin = saver.finish(bytes ? *bytes : std::string(),
                            bytes ? std::nullopt : std::optional<Error>(bytes.error()));

  std::optional<Error> e;
  if (!outcome) {
    e = outcome.error();
  } else if (!fin) {
    e = fin.error();
  } else if (ctx.Done()) {
    e = ctx.Err();
  }
  if (!e) {
    for (auto& step : job.Steps) {
      std::lock_guard lk(step->Lock);
      if (step->State != "failed") continue;
      e = Error::Plain(step->Output.empty() ? step->Name : step->Output.back());
      break;
    }
  }
  if (has_account) {
    if (auto st = m_.SyncFinished(key, e ? "failed" : "success"); !st) {
      spdlog::warn("sync state of {}: {}", job.Id, st.error().Text());
    }
  }
  if (e && ctx.Done() && m_.Stopping()) {
    return Fail(jobs::queue::JobCancel(Error::Plain("the engine stopped: " + e->Text())));
  }
  if (e) return Fail(*e);
  return Ok();
}

void SyncView(jobs::Job& view, std::string_view args_json, const std::string* steps) {
  auto args = common::FromJson<Args>(args_json);
  if (!args) return;
  base::Job job;
  job.Type = args->Type;
  job.Payload = args->Payload;
  if (steps) {
    if (auto s = common::FromJson<std::vector<std::shared_ptr<base::Step>>>(*steps)) job.Steps = std::move(*s);
  }
  jobs::Job conv = ToJob(job);
  view.Type = args->Type;
  view.InvokedRole = args->Role;
  view.InvokedInstance = args->Instance;
  view.AccountList = conv.AccountList;
  view.Payload = conv.Payload;
  view.StepList.clear();
  if (steps) view.StepList = conv.StepList;
}

}  // namespace

std::string newJobId(std::string_view type) { return "job-" + std::string(type) + "-" + common::NewUid(); }

Result<std::string> Enqueue(jobs::Manager& m, const base::Job& job) {
  std::string payload = job.Payload.text.empty() ? "null" : job.Payload.text;
  Args args;
  args.Owner.UserId = job.UserId;
  if (auto a = PayloadAccount(payload)) {
    args.Owner.AccountId = a->Id;
    args.Owner.AccountName = a->Name;
    args.Owner.AccountType = a->Type;
  }
  args.Type = job.Type;
  args.Role = job.InvokedRole;
  args.Instance = job.InvokedInstance;
  args.Payload.text = payload;
  if (job.Type == kSyncAll || job.Type == kSyncBills || job.Type == kSyncResource) {
    args.Uniq = job.Type + ":" + args.Owner.AccountId;
  } else {
    args.Uniq = job.Id;
  }
  jobs::queue::InsertOpts o;
  o.Queue = jobs::QueueFor("sync", job.UserId);
  o.MaxAttempts = 1;
  o.Unique.ArgsField = "uniq";
  o.Unique.States = jobs::queue::ActiveStates();
  auto r = m.Client()->Insert(Args::Kind(), common::ToJson(args), o);
  if (!r) return Fail(r.error());
  return jobs::JobIdText(r->Job.Id);
}

void Register(jobs::Manager& m) {
  m.AddWorker(std::string(Args::Kind()), std::make_shared<SyncWorker>(m));
  jobs::SetSyncView(SyncView);
}

jobs::Job ToJob(const base::Job& job) {
  jobs::Job v;
  v.Id = job.Id;
  v.State = job.State;
  v.CreatedAt = job.CreatedAt;
  v.UpdatedAt = job.UpdatedAt;
  v.InvokedRole = job.InvokedRole;
  v.InvokedInstance = job.InvokedInstance;
  v.Type = job.Type;
  v.UserId = job.UserId;
  v.Elapsed = base::FormatElapsed(std::chrono::duration_cast<std::chrono::seconds>(job.UpdatedAt - job.CreatedAt));
  if (job.Type == kSyncAll) {
    ViewPayload<SyncAllPayload>(job, v);
  } else if (job.Type == kSyncBills) {
    ViewPayload<SyncBillPayload>(job, v);
  } else if (job.Type == kNurvAction) {
    ViewPayload<NurvActionPayload>(job, v);
  } else if (job.Type == kExportBills) {
    ViewPayload<ExportBillPayload>(job, v);
  } else if (job.Type == kSyncResource) {
    ViewPayload<SyncResourcePayload>(job, v);
  }
  for (auto& s : job.Steps) {
    if (!s) continue;
    std::lock_guard lk(s->Lock);
    jobs::JobStep st;
    st.Index = s->Index;
    st.Name = s->Name;
    st.State = s->State;
    st.StartedAt = s->StartedAt;
    st.ElapsedSec = common::RoundFloat64(s->ElapsedSec, 2);
    st.Output = s->Output;
    v.StepList.push_back(std::move(st));
  }
  return v;
}

// ---- progress saver ----

progressSaver::~progressSaver() {
  {
    std::lock_guard lk(mu_);
    closed_ = true;
  }
  timer_ctx_.Cancel();
  if (timer_.joinable()) timer_.join();
}

Status progressSaver::FlushLocked() {
  if (!latest_) return Ok();
  if (auto st = write_(*latest_); !st) return st;
  latest_.reset();
  last_ = std::chrono::steady_clock::now();
  return Ok();
}

Status progressSaver::update(std::string bytes) {
  std::lock_guard lk(mu_);
  if (closed_) return Ok();
  latest_ = std::move(bytes);
  auto now = std::chrono::steady_clock::now();
  if (!last_ || now - *last_ >= interval_) return FlushLocked();
  if (!timer_armed_) {
    timer_armed_ = true;
    // A timer that fired before has cleared timer_armed_ under this lock and
    // takes it no more: joining here cannot wait for us.
    if (timer_.joinable()) timer_.join();
    auto at = *last_ + interval_;
    timer_ = std::thread([this, at] {
      timer_ctx_.Sleep(at - std::chrono::steady_clock::now());
      std::lock_guard lk(mu_);
      timer_armed_ = false;
      if (!closed_) (void)FlushLocked();
    });
  }
  return Ok();
}

Status progressSaver::finish(std::string bytes, std::optional<Error> encode_error) {
  {
    std::lock_guard lk(mu_);
    closed_ = true;
  }
  timer_ctx_.Cancel();
  if (timer_.joinable()) timer_.join();
  std::lock_guard lk(mu_);
  if (encode_error) return Fail(*encode_error);
  latest_ = std::move(bytes);
  return FlushLocked();
}

}  // namespace nurv::async
