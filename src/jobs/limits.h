// Time limits of jobs (setting `job_limits`), queue names and the owner
// record at the start of every job's args.
//
// Thread safety: plain values and free functions; LoadLimits and SaveLimits
// are as safe as the settings store they are given.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/contract/job_api.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {
class SettingsStore;
}

namespace nurv::jobs {

inline constexpr std::string_view kLimitsSetting = "job_limits";

// The limits record of the job API, with the defaults 30 and 120 minutes;
// stored and validated as that record.
struct Limits : base::JobLimits {
  Limits() : Limits(30, 120) {}
  Limits(int64_t ops, int64_t sync) {
    OpsMinutes = ops;
    SyncMinutes = sync;
  }
  explicit Limits(const base::JobLimits& l) : Limits(l.OpsMinutes, l.SyncMinutes) {}

  Status Validate() const;
  // kind "sync": SyncMinutes; any other kind: OpsMinutes.
  std::chrono::minutes Of(std::string_view kind) const;
  // The larger limit × 3 / 2: how long a job may run before the queue rescues it.
  std::chrono::minutes Rescue() const;
  bool operator==(const Limits& o) const { return OpsMinutes == o.OpsMinutes && SyncMinutes == o.SyncMinutes; }
};

// The stored limits; the defaults (and the error) when the read fails; the
// defaults without error when nothing valid is stored.
Result<Limits> LoadLimits(base::SettingsStore& db);
// Validates, then stores the compact JSON ({"opsMinutes":30,"syncMinutes":120}).
Status SaveLimits(base::SettingsStore& db, const Limits& l);

// The queue of a class ("ops", "sync", "cron") for this deployment: the
// class itself, or on a shared database the owner user's queue (empty while
// the owner user does not exist: no queue).
std::string Queue(std::string_view cls);
// On a shared database "u_" + the user id in lower case with every run of
// characters other than a-z and 0-9 made one "-" + "_" + the class;
// otherwise the class.
std::string QueueFor(std::string_view cls, std::string_view user_id);

// The owner record at the start of every job's args.
struct Owner {
  std::string UserId;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  static void Describe(common::RecordBuilder<Owner>& b);
};

}  // namespace nurv::jobs
