// The answer envelope of every API route: {code, data, error}, in that order.
// Routes whose data is its own record declare it and name their answer
// Envelope<TheirData>; the shared data shapes below serve many routes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/api_resp.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

template <class D>
struct Envelope {
  int64_t Code = 0;
  D Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<Envelope>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Data, "data");
    NURV_FIELD(b, Error, "error");
  }
};

// The envelope of routes that answer a file on success and only a failure
// as JSON, or nothing but the outcome: {code, error}.
struct CodeError {
  int64_t Code = 0;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<CodeError>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Error, "error");
  }
};

// SuccessData ({"success"}) comes with api_resp.h.

// The ids of the jobs a route started.
struct JobIdsData {
  std::vector<std::string> JobIds;
  static void Describe(common::RecordBuilder<JobIdsData>& b) { NURV_FIELD(b, JobIds, "jobIds"); }
};

// Success and the id of the job a route started (left out when none).
struct SuccessJobData {
  bool Success = false;
  std::string JobId;
  static void Describe(common::RecordBuilder<SuccessJobData>& b) {
    NURV_FIELD(b, Success, "success");
    NURV_FIELD(b, JobId, "jobId").OmitEmpty();
  }
};

}  // namespace nurv::base
