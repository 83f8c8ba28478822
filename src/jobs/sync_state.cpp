// Account sync state and the queries over sync jobs.
#include <fmt/format.h>

#include "base/db/orm/db.h"
#include "common/round.h"
#include "jobs/manager.h"

namespace nurv::jobs {

namespace {

#define NURV_US(col) "(extract(epoch FROM " col ") * 1000000)::bigint"

std::optional<common::Time> TimeAt(const base::Rows& rows, size_t r, int c) {
  if (rows.IsNull(r, c)) return std::nullopt;
  return common::Time(std::chrono::microseconds(rows.Int(r, c).value_or(0)));
}

double Seconds(common::Time from, common::Time to) {
  return common::RoundFloat64(std::chrono::duration<double>(to - from).count(), 2);
}

// The queue states of a view state; empty for an unknown one.
std::vector<std::string> QueueStatesOf(std::string_view view) {
  if (view == "created") return {"available", "pending", "retryable", "scheduled"};
  if (view == "running") return {"running"};
  if (view == "success") return {"completed"};
  if (view == "failed") return {"discarded"};
  if (view == "canceled") return {"cancelled"};
  return {};
}

constexpr int64_t kMaxPageSize = 200;
// Pages beyond this are refused as empty, so the offset cannot overflow.
constexpr int64_t kMaxPage = 1'000'000'000;

}  // namespace

Status Manager::SaveSteps(int64_t job_id, std::string_view steps) {
  auto r = db_->Exec(
      "INSERT INTO job_progress (job_id, steps, updated_at) VALUES (?, ?::jsonb, now())"
      " ON CONFLICT (job_id) DO UPDATE SET steps = EXCLUDED.steps, updated_at = now()",
      job_id, std::string(steps));
  if (!r) return Fail(r.error());
  return Ok();
}

std::string Manager::Steps(int64_t job_id) {
  auto r = db_->Exec("SELECT steps::text FROM job_progress WHERE job_id = ?", job_id);
  if (!r || r->empty() || r->IsNull(0, 0)) return "[]";
  return std::string(r->Text(0, 0));
}

Status Manager::SyncStarted(const SyncState& s) {
  auto r = db_->Exec(
      "INSERT INTO account_sync_state (user_id, account_id, type, state, job_id, role, instance, started_at,"
      " finished_at) VALUES (?, ?, ?, 'running', ?, ?, ?, now(), NULL) ON CONFLICT (account_id, type) DO UPDATE SET"
      " user_id = EXCLUDED.user_id, state = 'running', job_id = EXCLUDED.job_id, role = EXCLUDED.role,"
      " instance = EXCLUDED.instance, started_at = now(), finished_at = NULL",
      s.UserId, s.AccountId, s.Type, s.JobId, s.Role, s.Instance);
  if (!r) return Fail(r.error());
  return Ok();
}

Status Manager::SyncFinished(const SyncState& s, std::string_view state) {
  auto r = db_->Exec(
      "UPDATE account_sync_state SET state = ?::text, finished_at = now(),"
      " success_started_at = CASE WHEN ?::text = 'success' THEN started_at ELSE success_started_at END,"
      " success_finished_at = CASE WHEN ?::text = 'success' THEN now() ELSE success_finished_at END,"
      " success_role = CASE WHEN ?::text = 'success' THEN role ELSE success_role END,"
      " success_instance = CASE WHEN ?::text = 'success' THEN instance ELSE success_instance END"
      " WHERE account_id = ? AND type = ? AND job_id = ?",
      std::string(state), std::string(state), std::string(state), std::string(state), std::string(state),
      s.AccountId, s.Type, s.JobId);
  if (!r) return Fail(r.error());
  return Ok();
}

Result<std::map<std::string, LatestSyncJob>> Manager::SyncStates(std::string_view user_id,
                                                                 std::string_view account_id, bool success_only) {
  auto r = db_->Exec(
      "SELECT type, state, role, instance, " NURV_US("started_at") ", " NURV_US("finished_at")
      ", success_role, success_instance, " NURV_US("success_started_at") ", " NURV_US("success_finished_at")
      " FROM account_sync_state WHERE user_id = ? AND account_id = ?",
      std::string(user_id), std::string(account_id));
  if (!r) return Fail(r.error());
  std::map<std::string, LatestSyncJob> out;
  for (size_t i = 0; i < r->size(); ++i) {
    LatestSyncJob j;
    j.AccountId = account_id;
    j.Type = r->Text(i, 0);
    if (success_only) {
      auto fin = TimeAt(*r, i, 9);
      if (!fin) continue;
      j.State = "success";
      j.InvokedRole = r->Text(i, 6);
      j.InvokedInstance = r->Text(i, 7);
      j.UpdatedAt = *fin;
      j.ElapsedSec = Seconds(TimeAt(*r, i, 8).value_or(*fin), *fin);
    } else {
      j.State = r->Text(i, 1);
      j.InvokedRole = r->Text(i, 2);
      j.InvokedInstance = r->Text(i, 3);
      auto start = TimeAt(*r, i, 4).value_or(common::Time{});
      j.UpdatedAt = start;
      if (auto fin = TimeAt(*r, i, 5)) {
        j.UpdatedAt = *fin;
        j.ElapsedSec = Seconds(start, *fin);
      }
    }
    out[j.Type] = std::move(j);
  }
  return out;
}

Result<std::map<std::string, LatestSyncJob>> Manager::LastBillSyncs() {
  auto r = db_->Exec(
      "SELECT DISTINCT ON (account_id) account_id, state, " NURV_US("COALESCE(finished_at, started_at)")
      " FROM account_sync_state WHERE type IN ('SyncBills', 'SyncAll')"
      " ORDER BY account_id, COALESCE(finished_at, started_at) DESC");
  if (!r) return Fail(r.error());
  std::map<std::string, LatestSyncJob> out;
  for (size_t i = 0; i < r->size(); ++i) {
    LatestSyncJob j;
    j.AccountId = r->Text(i, 0);
    j.State = r->Text(i, 1);
    j.UpdatedAt = TimeAt(*r, i, 2).value_or(common::Time{});
    out[j.AccountId] = std::move(j);
  }
  return out;
}

Result<std::vector<Job>> Manager::ByQuery(const base::Sql& sql) {
  auto ids = db_->Exec(sql);
  if (!ids) return Fail(ids.error());
  std::vector<int64_t> list;
  for (size_t i = 0; i < ids->size(); ++i) {
    auto id = ids->Int(i, 0);
    if (!id) return Fail(id.error());
    list.push_back(*id);
  }
  std::vector<Job> out;
  if (list.empty()) return out;
  queue::ListParams p;
  p.Ids = list;
  p.Sort = queue::ListParams::Order::kIdDesc;
  p.Limit = static_cast<int>(list.size());
  auto rows = Client()->List(p);
  if (!rows) return Fail(rows.error());
  for (auto& r : *rows) out.push_back(ToJob(r));
  return out;
}

Result<std::pair<std::vector<Job>, int64_t>> Manager::ListSync(std::string_view user_id, const SyncFilter& f,
                                                               int64_t page, int64_t size) {
  base::Sql where("kind = ? AND args->>'userId' = ?", std::string(kSyncKind), std::string(user_id));
  if (!f.AccountId.empty()) where.Add(" AND args->>'accountId' = ").BindValue(f.AccountId);
  if (!f.Type.empty()) where.Add(" AND args->>'type' = ").BindValue(f.Type);
  if (!f.State.empty()) {
    auto states = QueueStatesOf(f.State);
    if (states.empty()) return std::pair<std::vector<Job>, int64_t>{};
    where.Add(" AND state::text = ANY(").BindValue(states).Add("::text[])");
  }
  size = std::clamp<int64_t>(size, 1, kMaxPageSize);
  page = std::max<int64_t>(page, 1);
  if (page > kMaxPage) return std::pair<std::vector<Job>, int64_t>{};
  int64_t offset = (page - 1) * size;

  base::Sql count("SELECT count(*) FROM nurv_job WHERE ");
  count.Add(where);
  auto total = db_->Exec(count);
  if (!total) return Fail(total.error());
  int64_t n = total->Int(0, 0).value_or(0);
  base::Sql ids("SELECT id FROM nurv_job WHERE ");
  ids.Add(where).Add(" ORDER BY id DESC LIMIT ").BindValue(size).Add(" OFFSET ").BindValue(offset);
  auto views = ByQuery(ids);
  if (!views) return Fail(views.error());
  return std::pair<std::vector<Job>, int64_t>{std::move(*views), n};
}

Result<std::vector<Job>> Manager::Unhealthy(std::string_view user_id) {
  return ByQuery(base::Sql(
      "SELECT id FROM nurv_job WHERE kind = ? AND args->>'userId' = ? AND args->>'type' = 'SyncAll' AND"
      " args->>'role' = 'system' AND created_at > now() - interval '24 hours' AND"
      " created_at < now() - interval '2 hours' AND state IN ('available', 'pending', 'running', 'retryable',"
      " 'scheduled', 'discarded') ORDER BY id DESC LIMIT 100",
      std::string(kSyncKind), std::string(user_id)));
}

Result<bool> Manager::SyncWaiting() {
  auto r = db_->Exec("SELECT EXISTS (SELECT 1 FROM nurv_job WHERE kind = ? AND state = 'available')",
                     std::string(kSyncKind));
  if (!r) return Fail(r.error());
  return r->Text(0, 0) == "t";
}

Result<std::map<std::string, int64_t>> Manager::SyncCounts() {
  auto r = db_->Exec(
      "SELECT state::text, count(*) FROM nurv_job WHERE kind = ? AND created_at > now() - interval '24 hours'"
      " GROUP BY state",
      std::string(kSyncKind));
  if (!r) return Fail(r.error());
  std::map<std::string, int64_t> out;
  for (size_t i = 0; i < r->size(); ++i) {
    auto st = queue::ParseState(r->Text(i, 0));
    if (!st) continue;
    out[std::string(ViewState(*st))] += r->Int(i, 1).value_or(0);
  }
  return out;
}

Result<std::vector<FailedSync>> Manager::FailedSyncs(int64_t limit) {
  auto r = db_->Exec(
      "SELECT j.id, COALESCE(j.args->>'type', ''), COALESCE(j.args->>'role', ''), COALESCE(j.args->>'instance', ''),"
      " " NURV_US("j.created_at") ", " NURV_US("COALESCE(j.finalized_at, j.created_at)")
      ", COALESCE(p.steps::text, '[]') FROM nurv_job j LEFT JOIN job_progress p ON p.job_id = j.id"
      " WHERE j.kind = ? AND j.state = 'discarded' ORDER BY j.finalized_at DESC NULLS LAST, j.id DESC LIMIT ?",
      std::string(kSyncKind), std::max<int64_t>(limit, 0));
  if (!r) return Fail(r.error());
  std::vector<FailedSync> out;
  for (size_t i = 0; i < r->size(); ++i) {
    FailedSync f;
    f.Id = JobIdText(r->Int(i, 0).value_or(0));
    f.Type = r->Text(i, 1);
    f.Role = r->Text(i, 2);
    f.Instance = r->Text(i, 3);
    f.CreatedAt = TimeAt(*r, i, 4).value_or(common::Time{});
    f.UpdatedAt = TimeAt(*r, i, 5).value_or(common::Time{});
    f.Steps = r->Text(i, 6);
    out.push_back(std::move(f));
  }
  return out;
}

Status Manager::CancelOverdueSync(std::string_view user_id, int days) {
  auto views = ByQuery(base::Sql(
      "SELECT id FROM nurv_job WHERE kind = ? AND args->>'userId' = ? AND state IN ('available', 'pending',"
      " 'running', 'retryable', 'scheduled') AND created_at < now() - make_interval(days => ?::int) ORDER BY id DESC",
      std::string(kSyncKind), std::string(user_id), static_cast<int64_t>(days)));
  if (!views) return Fail(views.error());
  auto client = Client();
  for (auto& v : *views) {
    int64_t id = 0;
    if (v.Id.size() > 1) {
      try {
        id = std::stoll(v.Id.substr(1));
      } catch (const std::exception&) {
        id = 0;
      }
    }
    if (auto r = client->Cancel(id); !r) return Fail(r.error());
  }
  return Ok();
}

Status Manager::CleanSync(std::string_view user_id, int days) {
  auto r = db_->Exec(
      "DELETE FROM nurv_job WHERE kind = ? AND args->>'userId' = ? AND state IN ('completed', 'discarded',"
      " 'cancelled') AND finalized_at < now() - make_interval(days => ?::int)",
      std::string(kSyncKind), std::string(user_id), static_cast<int64_t>(days));
  if (!r) return Fail(r.error());
  return Ok();
}

}  // namespace nurv::jobs
