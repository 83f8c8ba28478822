// The statistics cards, one per resource kind, over all of the caller's rows
// of the kind.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/db/inventory_api.h"
#include "error/error.h"

namespace nurv::api::util {
class Call;
}

namespace nurv::api::resource {

struct Handler;

// One entry per label, largest count first.
std::vector<base::LabelCount> sortedCounts(const std::map<std::string, int64_t>& counts);
// The utilisation band of a p95 value: [0,20) … 80 and above.
int UtilBand(double p95);
// Whole GiB of a byte count.
int64_t WholeGiB(int64_t bytes);

using StatsFn = Status (*)(const Handler&, util::Call&, base::ServerStatsResp&);
Status getServerStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getDatabaseStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getDiskStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getEipStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getOssStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getNatStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);
Status getLbStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp);

}  // namespace nurv::api::resource
