#include "jobs/records.h"

namespace nurv::jobs {

void JobStep::Describe(common::RecordBuilder<JobStep>& b) {
  NURV_FIELD(b, Index, "index");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, State, "state");
  NURV_FIELD(b, StartedAt, "startedAt");
  NURV_FIELD(b, ElapsedSec, "elapsedSec");
  NURV_FIELD(b, Output, "output");
}

void JobProgress::Describe(common::RecordBuilder<JobProgress>& b) {
  NURV_FIELD(b, Done, "done");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Message, "message");
  NURV_FIELD(b, Log, "log");
}

void Job::Describe(common::RecordBuilder<Job>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, State, "state");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
  NURV_FIELD(b, Elapsed, "elapsed");
  NURV_FIELD(b, InvokedRole, "invokedRole");
  NURV_FIELD(b, InvokedInstance, "invokedInstance");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, AccountList, "accountList");
  NURV_FIELD(b, StepList, "stepList").OmitEmpty();
  NURV_FIELD(b, Payload, "payload");
  NURV_FIELD(b, Attempt, "attempt").OmitEmpty();
  NURV_FIELD(b, Error, "error").OmitEmpty();
  NURV_FIELD(b, Progress, "progress").OmitEmpty();
}

void FailedSync::Describe(common::RecordBuilder<FailedSync>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Role, "role");
  NURV_FIELD(b, Instance, "instance");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
  NURV_FIELD(b, Steps, "steps");
}

}  // namespace nurv::jobs
