#include "base/contract/usage_util.h"

namespace nurv::base {

void UsageUtil::Describe(common::RecordBuilder<UsageUtil>& b) {
  NURV_FIELD(b, Available, "available");
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, Attrs, "attrs");
  NURV_FIELD(b, Avg, "avg");
  NURV_FIELD(b, P50, "p50");
  NURV_FIELD(b, P90, "p90");
  NURV_FIELD(b, P95, "p95");
  NURV_FIELD(b, Max, "max");
  NURV_FIELD(b, Min, "min");
  NURV_FIELD(b, Sum, "sum");
}

}  // namespace nurv::base
