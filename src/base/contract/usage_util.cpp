#include "base/contract/usage_util.h"

#include <algorithm>
#include <cmath>

#include "common/round.h"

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

void UsageUtilAggregator::Add(const UsageUtil* u) {
  if (u == nullptr || !u->Available) return;
  ++count_;
  list_.push_back(*u);
}

UsageUtil UsageUtilAggregator::Aggregate() const {
  UsageUtil out;
  if (count_ == 0 || list_.empty()) return out;
  out.Available = true;
  out.Provider = list_.back().Provider;
  out.Min = list_.front().Min;
  std::vector<double> avgs;
  avgs.reserve(list_.size());
  double sum = 0;
  for (const auto& u : list_) {
    out.Min = std::min(out.Min, u.Min);
    out.Max = std::max(out.Max, u.Max);
    avgs.push_back(u.Avg);
    sum += u.Avg;
  }
  std::sort(avgs.begin(), avgs.end());
  const auto n = static_cast<double>(count_);
  out.Avg = common::RoundFloat64(sum / n, 2);
  out.Sum = common::RoundFloat64(sum, 2);
  // Nearest rank over the sorted averages.
  auto rank = [&](double p) {
    if (avgs.size() == 1) return avgs.front();
    auto idx = static_cast<int64_t>(std::ceil(p * n)) - 1;
    idx = std::clamp<int64_t>(idx, 0, static_cast<int64_t>(avgs.size()) - 1);
    return avgs[static_cast<size_t>(idx)];
  };
  out.P50 = common::RoundFloat64(rank(0.5), 2);
  out.P90 = common::RoundFloat64(rank(0.9), 2);
  out.P95 = common::RoundFloat64(rank(0.95), 2);
  return out;
}

}  // namespace nurv::base
