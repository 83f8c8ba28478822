// The bodies of the job routes (lists, inspection, cancel, retry, clean,
// time limits, sync state), of the routes that start syncs, exports and
// maintenance actions, of the provider actions and of the restart of a
// virtual-tag apply job. The sync requests are also the payloads stored
// with their jobs and handed to the adapters. Jobs travel as the job
// engine writes them (JSON values of its job view).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/core/steplog.h"
#include "base/db/orm/scope.h"
#include "base/model/account.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

struct LatestSyncJob {
  std::string AccountId;
  common::Time UpdatedAt{};
  double ElapsedSec = 0;
  std::string InvokedRole;
  std::string InvokedInstance;
  std::string Type;
  std::string State;
  static void Describe(common::RecordBuilder<LatestSyncJob>& b);
};

struct ListAsyncJobsFilters {
  std::string AccountId;
  std::string JobType;
  std::string JobState;
  static void Describe(common::RecordBuilder<ListAsyncJobsFilters>& b);
};

struct ListAsyncJobsReq {
  base::DbPaginator Paginator;
  base::ListAsyncJobsFilters Filters;
  static void Describe(common::RecordBuilder<ListAsyncJobsReq>& b);
};

// Run-time limits in minutes of a job on the ops queue and on the sync queue.
struct JobLimits {
  int64_t OpsMinutes = 0;
  int64_t SyncMinutes = 0;
  static void Describe(common::RecordBuilder<JobLimits>& b);
};

struct SyncBillsReq {
  std::vector<std::string> AccountIds;
  common::TimePeriod TimePeriod;
  bool PersistFullTimeRange = false;
  bool IsSyncAll = false;
  bool ExportBills = false;
  base::NewRecorderF Recorder;  // set by the job worker; not on the wire
  static void Describe(common::RecordBuilder<SyncBillsReq>& b);
};

struct SyncAllReq {
  std::vector<std::string> AccountIds;
  bool PersistFullTimeRange = false;
  static void Describe(common::RecordBuilder<SyncAllReq>& b);
};

struct SyncResourceReq {
  std::vector<std::string> AccountIds;
  std::vector<std::string> ServiceCodes;
  bool SkipMetrics = false;
  base::NewRecorderF Recorder;  // set by the job worker; not on the wire
  static void Describe(common::RecordBuilder<SyncResourceReq>& b);
};

struct ExportBillsReq {
  std::vector<std::string> AccountIds;
  common::TimePeriod TimePeriod;
  base::NewRecorderF Recorder;  // set by the job worker; not on the wire
  static void Describe(common::RecordBuilder<ExportBillsReq>& b);
};

struct NurvActionReq {
  std::vector<std::string> AccountIds;
  std::string Action;
  static void Describe(common::RecordBuilder<NurvActionReq>& b);
};

struct ActionReq {
  std::string Provider;
  std::string Action;
  std::map<std::string, std::string> Payload;
  static void Describe(common::RecordBuilder<ActionReq>& b);
};

struct RestartVTagMappingGroupJobReq {
  std::string GroupId;
  std::string Month;
  static void Describe(common::RecordBuilder<RestartVTagMappingGroupJobReq>& b);
};


// The job kinds and states the job list offers as filters.
inline const std::vector<std::string> kJobTypeList = {"SyncAll", "SyncBills"};
inline const std::vector<std::string> kJobStateList = {"created", "running", "canceled", "success", "failed"};

// Checks the limits a client sets: opsMinutes 5 to 360, syncMinutes 30 to
// 1440 (code 1000 with the rule broken as cause).
Status ValidateJobLimits(const JobLimits& limits);

struct ListAsyncJobsData {
  std::vector<common::RawJson> JobList;
  int64_t Total = 0;
  std::vector<std::string> JobTypeList;
  std::vector<std::string> JobStateList;
  std::vector<base::AccountSlim> AccountList;
  static void Describe(common::RecordBuilder<ListAsyncJobsData>& b);
};

struct GetAsyncJobData {
  common::RawJson Job;
  static void Describe(common::RecordBuilder<GetAsyncJobData>& b);
};

struct RecentJobsData {
  std::vector<common::RawJson> Active;
  std::vector<common::RawJson> Recent;
  static void Describe(common::RecordBuilder<RecentJobsData>& b);
};

struct GetAccountSyncStateData {
  std::optional<base::LatestSyncJob> LatestBillsJob;
  std::optional<base::LatestSyncJob> LatestCostJob;
  std::optional<base::LatestSyncJob> LatestResourceJob;
  std::optional<base::LatestSyncJob> LatestOptJob;
  static void Describe(common::RecordBuilder<GetAccountSyncStateData>& b);
};

struct GetLatestSyncJobData {
  std::vector<base::LatestSyncJob> JobList;
  static void Describe(common::RecordBuilder<GetLatestSyncJobData>& b);
};

struct ActionData {
  common::RawJson Data;
  static void Describe(common::RecordBuilder<ActionData>& b);
};


using ListAsyncJobsResp = Envelope<ListAsyncJobsData>;
using GetAsyncJobResp = Envelope<GetAsyncJobData>;
using RecentJobsResp = Envelope<RecentJobsData>;
using CancelJobResp = Envelope<SuccessData>;
using CleanJobResp = Envelope<SuccessData>;
using JobLimitsResp = Envelope<JobLimits>;
using GetAccountSyncStateResp = Envelope<GetAccountSyncStateData>;
using GetLatestSyncJobResp = Envelope<GetLatestSyncJobData>;
using SyncBillsResp = Envelope<JobIdsData>;
using SyncAllResp = Envelope<JobIdsData>;
using SyncResourceResp = Envelope<JobIdsData>;
using ExportBillsResp = Envelope<JobIdsData>;
using NurvActionResp = Envelope<JobIdsData>;
using ActionResp = Envelope<ActionData>;
using RestartVTagMappingGroupJobResp = Envelope<SuccessJobData>;

}  // namespace nurv::base
