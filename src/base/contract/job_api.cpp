#include "base/contract/job_api.h"

#include "error/nerr.h"

namespace nurv::base {

void LatestSyncJob::Describe(common::RecordBuilder<LatestSyncJob>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
  NURV_FIELD(b, ElapsedSec, "elapsedSec");
  NURV_FIELD(b, InvokedRole, "invokedRole");
  NURV_FIELD(b, InvokedInstance, "invokedInstance");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, State, "state");
}

void ListAsyncJobsFilters::Describe(common::RecordBuilder<ListAsyncJobsFilters>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, JobType, "jobType");
  NURV_FIELD(b, JobState, "jobState");
}

void ListAsyncJobsReq::Describe(common::RecordBuilder<ListAsyncJobsReq>& b) {
  NURV_FIELD(b, Paginator, "paginator");
  NURV_FIELD(b, Filters, "filters");
}

void JobLimits::Describe(common::RecordBuilder<JobLimits>& b) {
  NURV_FIELD(b, OpsMinutes, "opsMinutes");
  NURV_FIELD(b, SyncMinutes, "syncMinutes");
}

void SyncBillsReq::Describe(common::RecordBuilder<SyncBillsReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, PersistFullTimeRange, "persistFullTimeRange");
  NURV_FIELD(b, IsSyncAll, "isSyncAll");
  NURV_FIELD(b, ExportBills, "exportBills");
}

void SyncAllReq::Describe(common::RecordBuilder<SyncAllReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, PersistFullTimeRange, "persistFullTimeRange");
}

void SyncResourceReq::Describe(common::RecordBuilder<SyncResourceReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, ServiceCodes, "serviceCodes");
  NURV_FIELD(b, SkipMetrics, "skipMetrics");
}

void ExportBillsReq::Describe(common::RecordBuilder<ExportBillsReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, TimePeriod, "timePeriod");
}

void NurvActionReq::Describe(common::RecordBuilder<NurvActionReq>& b) {
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, Action, "action");
}

void ActionReq::Describe(common::RecordBuilder<ActionReq>& b) {
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, Action, "action");
  NURV_FIELD(b, Payload, "payload");
}

void RestartVTagMappingGroupJobReq::Describe(common::RecordBuilder<RestartVTagMappingGroupJobReq>& b) {
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Month, "month");
}

void ListAsyncJobsData::Describe(common::RecordBuilder<ListAsyncJobsData>& b) {
  NURV_FIELD(b, JobList, "jobList");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, JobTypeList, "jobTypeList");
  NURV_FIELD(b, JobStateList, "jobStateList");
  NURV_FIELD(b, AccountList, "accountList");
}

void GetAsyncJobData::Describe(common::RecordBuilder<GetAsyncJobData>& b) {
  NURV_FIELD(b, Job, "job");
}

void RecentJobsData::Describe(common::RecordBuilder<RecentJobsData>& b) {
  NURV_FIELD(b, Active, "active");
  NURV_FIELD(b, Recent, "recent");
}

void GetAccountSyncStateData::Describe(common::RecordBuilder<GetAccountSyncStateData>& b) {
  NURV_FIELD(b, LatestBillsJob, "latestBillsJob");
  NURV_FIELD(b, LatestCostJob, "latestCostJob");
  NURV_FIELD(b, LatestResourceJob, "latestResourceJob");
  NURV_FIELD(b, LatestOptJob, "latestOptJob");
}

void GetLatestSyncJobData::Describe(common::RecordBuilder<GetLatestSyncJobData>& b) {
  NURV_FIELD(b, JobList, "jobList");
}

void ActionData::Describe(common::RecordBuilder<ActionData>& b) {
  NURV_FIELD(b, Data, "data");
}

Status ValidateJobLimits(const JobLimits& limits) {
  if (limits.OpsMinutes < 5 || limits.OpsMinutes > 360) {
    return Fail(nerr::BadRequest(Error::Plain("opsMinutes must be 5 to 360")));
  }
  if (limits.SyncMinutes < 30 || limits.SyncMinutes > 1440) {
    return Fail(nerr::BadRequest(Error::Plain("syncMinutes must be 30 to 1440")));
  }
  return Ok();
}

}  // namespace nurv::base
