// The request-operation timing summary of the trace cursor: one series per
// entry name, entry type, deployment domain, instance, parent operation,
// operation and status ("OK" or "ERROR"); values in nanoseconds, quantiles
// 0.5, 0.9, 0.99 and 0.999. Pointers observe into it when they are released;
// the wiring registers it with the metrics endpoint's registry.
#pragma once

#include <memory>

#include "platform/metrics/metric.h"

namespace nurv::platform {

std::shared_ptr<metrics::SummaryVec> RequestOperationSummary();

}  // namespace nurv::platform
