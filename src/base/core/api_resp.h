// The response envelope of the API as a record: {"code", "data", "error"},
// for routes whose data is one record D; and the common data {"success"}.
#pragma once

#include <cstdint>

#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

template <class D>
struct ApiResp {
  int64_t Code = 0;
  D Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ApiResp>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Data, "data");
    NURV_FIELD(b, Error, "error");
  }
};

struct SuccessData {
  bool Success = false;
  static void Describe(common::RecordBuilder<SuccessData>& b) { NURV_FIELD(b, Success, "success"); }
};

using SuccessResp = ApiResp<SuccessData>;

}  // namespace nurv::base
