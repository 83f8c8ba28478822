#include "jobs/liveness.h"

#include <spdlog/spdlog.h>

#include "base/db/orm/db.h"

namespace nurv::jobs {

namespace {
constexpr std::string_view kLockPrefix = "nurv.jobs.client:";
}

std::string LivenessKeyText(std::string_view identity) { return std::string(kLockPrefix) + std::string(identity); }

Liveness::Liveness(std::unique_ptr<base::ConnSession> conn, std::string id)
    : conn_(std::move(conn)), id_(std::move(id)), checked_(std::chrono::steady_clock::now()) {}

Liveness::~Liveness() { Release(); }

Result<std::shared_ptr<Liveness>> Liveness::Hold(base::Db& db, std::string identity) {
  auto conn = db.Conn();
  if (!conn) return Fail(conn.error());
  // A vanished process is noticed within about two minutes and its lock dropped.
  (void)(*conn)->Exec("SET tcp_keepalives_idle = 60");
  (void)(*conn)->Exec("SET tcp_keepalives_interval = 10");
  (void)(*conn)->Exec("SET tcp_keepalives_count = 6");
  auto got = (*conn)->Exec("SELECT pg_try_advisory_lock(hashtextextended(?, 0))", LivenessKeyText(identity));
  if (!got) return Fail(got.error());
  if (got->empty() || got->Text(0, 0) != "t") {
    return Fail(Error::Plain("jobs: client lock already held: " + identity));
  }
  return std::shared_ptr<Liveness>(new Liveness(std::move(*conn), std::move(identity)));
}

bool Liveness::Alive(std::chrono::milliseconds every) {
  std::lock_guard lk(mu_);
  if (lost_ || !conn_) return false;
  auto now = std::chrono::steady_clock::now();
  if (now - checked_ < every) return true;
  checked_ = now;
  if (auto r = conn_->Exec("SELECT 1"); !r) {
    spdlog::error("jobs: liveness lock of {} lost: {}", id_, r.error().Text());
    lost_ = true;
  }
  return !lost_;
}

void Liveness::Release() {
  std::lock_guard lk(mu_);
  if (!conn_) return;
  if (!lost_) {
    (void)conn_->Exec("SET statement_timeout = 2000");
    (void)conn_->Exec("SELECT pg_advisory_unlock(hashtextextended(?, 0))", LivenessKeyText(id_));
    (void)conn_->Exec("RESET statement_timeout");
  }
  conn_.reset();
}

}  // namespace nurv::jobs
