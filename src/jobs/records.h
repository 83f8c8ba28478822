// The records the job engine answers: the API's job view and its parts, the
// latest sync of an account, failed syncs, and the sync-state key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/contract/job_api.h"
#include "base/model/account.h"
#include "common/record.h"

namespace nurv::jobs {

struct JobStep {
  int64_t Index = 0;
  std::string Name;
  std::string State;
  common::Time StartedAt{};
  double ElapsedSec = 0;
  std::vector<std::string> Output;
  static void Describe(common::RecordBuilder<JobStep>& b);
};

struct JobProgress {
  int64_t Done = 0;
  int64_t Total = 0;
  std::string Message;
  std::string Log;
  static void Describe(common::RecordBuilder<JobProgress>& b);
};

// The API's view of one job.
struct Job {
  std::string Id;
  std::string State;
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::string Elapsed;
  std::string InvokedRole;
  std::string InvokedInstance;
  std::string Type;
  std::string UserId;
  std::vector<base::AccountSlim> AccountList;
  std::vector<JobStep> StepList;  // left out when empty
  common::RawJson Payload;
  int64_t Attempt = 0;            // left out when 0
  std::string Error;              // left out when empty
  std::optional<JobProgress> Progress;
  static void Describe(common::RecordBuilder<Job>& b);
};

using LatestSyncJob = base::LatestSyncJob;

// Key of one account's sync of one type in account_sync_state.
struct SyncState {
  std::string UserId;
  std::string AccountId;
  std::string Type;
  std::string JobId;  // "r" form
  std::string Role;
  std::string Instance;
};

struct SyncFilter {
  std::string AccountId;
  std::string Type;
  std::string State;  // a view state
};

struct FailedSync {
  std::string Id;
  std::string Type;
  std::string Role;
  std::string Instance;
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::string Steps;  // JSON list
  static void Describe(common::RecordBuilder<FailedSync>& b);
};

}  // namespace nurv::jobs
