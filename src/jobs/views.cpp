// Job progress and the job views of the engine.
#include <algorithm>

#include <fmt/format.h>

#include "base/core/steplog.h"
#include "base/db/orm/db.h"
#include "jobs/manager.h"

namespace nurv::jobs {

namespace {

std::mutex& SyncViewMu() {
  static std::mutex mu;
  return mu;
}
SyncViewFn& SyncViewSlot() {
  static SyncViewFn fn;
  return fn;
}

bool IsShown(std::string_view kind) {
  return std::find(std::begin(kShown), std::end(kShown), kind) != std::end(kShown);
}

std::vector<std::string> ShownKinds() { return {std::begin(kShown), std::end(kShown)}; }

common::Time Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

Error ErrNotFound() { return queue::NotFound(); }
bool IsErrNotFound(const Error& err) { return queue::IsNotFound(err); }

std::string JobIdText(int64_t id) { return id == 0 ? std::string() : fmt::format("r{}", id); }

std::string_view ViewState(queue::State s) {
  switch (s) {
    case queue::State::kRunning: return "running";
    case queue::State::kCompleted: return "success";
    case queue::State::kDiscarded: return "failed";
    case queue::State::kCancelled: return "canceled";
    default: return "created";
  }
}

void SetSyncView(SyncViewFn fn) {
  std::lock_guard lk(SyncViewMu());
  SyncViewSlot() = std::move(fn);
}

SyncViewFn GetSyncView() {
  std::lock_guard lk(SyncViewMu());
  return SyncViewSlot();
}

// ---- progress ----

void Progress::Set(int64_t done, int64_t total, std::string message) {
  {
    std::lock_guard lk(mu_);
    done_ = done;
    total_ = total;
    message_ = std::move(message);
  }
  (void)Write(false);
}

void Progress::Log(std::string line) {
  {
    std::lock_guard lk(mu_);
    lines_.push_back(std::move(line));
    if (lines_.size() > 200) lines_.erase(lines_.begin(), lines_.end() - 200);
  }
  (void)Write(false);
}

Status Progress::Flush() { return Write(true); }

Status Progress::Write(bool force) {
  std::string log, message;
  int64_t done, total;
  {
    std::lock_guard lk(mu_);
    auto now = std::chrono::steady_clock::now();
    if (!force && written_ && now - *written_ < std::chrono::seconds(1)) return Ok();
    written_ = now;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i > 0) log += '\n';
      log += lines_[i];
    }
    done = done_;
    total = total_;
    message = message_;
  }
  auto r = db_->Exec(
      "INSERT INTO job_progress (job_id, done, total, message, log, updated_at) VALUES (?, ?, ?, ?, ?, now())"
      " ON CONFLICT (job_id) DO UPDATE SET done = EXCLUDED.done, total = EXCLUDED.total,"
      " message = EXCLUDED.message, log = EXCLUDED.log, updated_at = now()",
      job_id_, done, total, message, log);
  if (!r) return Fail(r.error());
  return Ok();
}

// ---- views ----

Job Manager::ToJob(const queue::JobRow& row) const {
  Owner owner;
  if (auto o = common::FromJson<Owner>(row.Args)) owner = *o;
  Job v;
  v.Id = JobIdText(row.Id);
  v.State = ViewState(row.St);
  v.Type = row.Kind;
  v.UserId = owner.UserId;
  v.Attempt = row.Attempt;
  v.Payload.text = row.Args;
  if (!owner.AccountId.empty()) {
    base::AccountSlim a;
    a.Id = owner.AccountId;
    a.Name = owner.AccountName;
    a.UserId = owner.UserId;
    a.Type = owner.AccountType;
    v.AccountList.push_back(std::move(a));
  }
  v.CreatedAt = row.CreatedAt;
  v.UpdatedAt = row.FinalizedAt ? *row.FinalizedAt : row.AttemptedAt ? *row.AttemptedAt : row.CreatedAt;
  common::Time end = row.FinalizedAt ? *row.FinalizedAt : Now();
  v.Elapsed = base::FormatElapsed(std::chrono::duration_cast<std::chrono::seconds>(end - row.CreatedAt));
  v.Error = row.LastError();
  if (row.Kind == kSyncKind) {
    if (auto fn = GetSyncView()) fn(v, row.Args, nullptr);
  }
  return v;
}

Result<queue::JobRow> Manager::Own(int64_t job_id, std::string_view user_id) {
  auto row = Client()->Get(job_id);
  if (!row) {
    if (queue::IsNotFound(row.error())) return Fail(ErrNotFound());
    return Fail(row.error());
  }
  // Only the kinds users see: jobs of the scheduler stay out of reach.
  if (!IsShown(row->Kind)) return Fail(ErrNotFound());
  auto owner = common::FromJson<Owner>(row->Args);
  if (!owner || owner->UserId != user_id) return Fail(ErrNotFound());
  return row;
}

Status Manager::ReadProgress(Job& view, int64_t job_id) {
  auto r = db_->Exec("SELECT done, total, message, log FROM job_progress WHERE job_id = ?", job_id);
  if (!r) return Fail(r.error());
  if (r->empty()) return Ok();
  JobProgress p;
  p.Done = r->Int(0, 0).value_or(0);
  p.Total = r->Int(0, 1).value_or(0);
  p.Message = r->Text(0, 2);
  p.Log = r->Text(0, 3);
  view.Progress = std::move(p);
  return Ok();
}

Result<Job> Manager::Get(int64_t job_id, std::string_view user_id) {
  auto row = Own(job_id, user_id);
  if (!row) return Fail(row.error());
  Job v = ToJob(*row);
  if (auto st = ReadProgress(v, job_id); !st) return Fail(st.error());
  if (row->Kind == kSyncKind) {
    if (auto fn = GetSyncView()) {
      std::string steps = Steps(job_id);
      fn(v, row->Args, &steps);
    }
  }
  return v;
}

Result<std::pair<std::vector<Job>, std::vector<Job>>> Manager::Recent(std::string_view user_id) {
  std::pair<std::vector<Job>, std::vector<Job>> out;
  auto client = Client();
  for (int pass = 0; pass < 2; ++pass) {
    queue::ListParams p;
    p.Kinds = ShownKinds();
    p.ArgsEqual = {{"userId", std::string(user_id)}};
    if (pass == 0) {
      p.States = queue::ActiveStates();
      p.Sort = queue::ListParams::Order::kIdDesc;
      p.Limit = 50;
    } else {
      p.States = queue::FinalStates();
      p.Sort = queue::ListParams::Order::kFinalizedDesc;
      p.Limit = 10;
    }
    auto rows = client->List(p);
    if (!rows) return Fail(rows.error());
    auto& dst = pass == 0 ? out.first : out.second;
    for (auto& r : *rows) {
      Job v = ToJob(r);
      if (auto st = ReadProgress(v, r.Id); !st) return Fail(st.error());
      dst.push_back(std::move(v));
    }
  }
  return out;
}

Status Manager::Cancel(int64_t job_id, std::string_view user_id) {
  if (auto row = Own(job_id, user_id); !row) return Fail(row.error());
  if (auto r = Client()->Cancel(job_id); !r) return Fail(r.error());
  // A running job whose engine is gone is settled at once.
  return SettleOrphans(nullptr, job_id, LiveIdentity());
}

Status Manager::Retry(int64_t job_id, std::string_view user_id) {
  if (auto row = Own(job_id, user_id); !row) return Fail(row.error());
  if (auto r = Client()->Retry(job_id); !r) return Fail(r.error());
  return Ok();
}

Status Manager::Delete(int64_t job_id, std::string_view user_id) {
  auto row = Own(job_id, user_id);
  if (!row) return Fail(row.error());
  if (!row->FinalizedAt) return Fail(Error::Plain("job still running: cancel it first"));
  if (auto r = Client()->Delete(job_id); !r) return Fail(r.error());
  return Ok();
}

Result<std::optional<queue::JobRow>> Manager::Wait(const platform::Ctx& ctx, int64_t job_id, Ms longest) {
  auto deadline = std::chrono::steady_clock::now() + longest;
  while (true) {
    auto row = Client()->Get(job_id);
    if (!row) return Fail(row.error());
    if (row->FinalizedAt) return std::optional<queue::JobRow>(std::move(*row));
    if (std::chrono::steady_clock::now() > deadline) return std::optional<queue::JobRow>();
    if (ctx.Sleep(std::chrono::milliseconds(300))) return Fail(*ctx.Err());
  }
}

}  // namespace nurv::jobs
