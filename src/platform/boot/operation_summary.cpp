#include "platform/boot/operation_summary.h"

namespace nurv::platform {

std::shared_ptr<metrics::SummaryVec> RequestOperationSummary() {
  static auto summary = std::make_shared<metrics::SummaryVec>(
      metrics::Opts{"nurv_request_operation_nanoseconds",
                    "Time of the timed operations of HTTP requests, in nanoseconds.",
                    {"entry_name", "entry_type", "domain", "instance", "parent", "operation", "status"}},
      metrics::SummaryOpts{{{0.5, 0.05}, {0.9, 0.01}, {0.99, 0.001}, {0.999, 0.0001}}});
  return summary;
}

}  // namespace nurv::platform
