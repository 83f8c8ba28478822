#include "pgentry/prom.h"

#include <fmt/format.h>

#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::pgentry {

namespace {

const std::vector<std::string> kLabels = {"database", "addr", "table", "action"};

std::string ToPromName(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '-' && c != ':') out += c;
  }
  return out;
}

struct Families {
  std::shared_ptr<platform::metrics::CounterVec> rows;
  std::shared_ptr<platform::metrics::CounterVec> errors;
  std::shared_ptr<platform::metrics::SummaryVec> elapsed;
};

// The families, built once for the process (every database's plugin uses the
// same ones; the database label keeps their series apart).
const Families& Shared() {
  static const Families f = [] {
    std::string prefix = fmt::format("{}_{}_", kMetricNamespace, ToPromName("postgresql"));
    std::string labels = "[database addr table action]";
    Families out;
    out.rows = std::make_shared<platform::metrics::CounterVec>(platform::metrics::Opts{
        prefix + "rowsAffected", fmt::format("counter for name:{} and labels:{}", "rowsAffected", labels), kLabels});
    out.errors = std::make_shared<platform::metrics::CounterVec>(platform::metrics::Opts{
        prefix + "error", fmt::format("counter for name:{} and labels:{}", "error", labels), kLabels});
    platform::metrics::SummaryOpts so;
    so.objectives = {{0.5, 0.05}, {0.9, 0.01}, {0.99, 0.001}, {0.999, 0.0001}};
    out.elapsed = std::make_shared<platform::metrics::SummaryVec>(
        platform::metrics::Opts{prefix + "elapsedNano",
                                fmt::format("Summary for name:{} and labels:{}", "elapsedNano", labels), kLabels},
        so);
    return out;
  }();
  return f;
}

}  // namespace

Prom::Prom(PromConfig conf) : conf_(std::move(conf)) {
  const auto& f = Shared();
  rows_ = f.rows;
  errors_ = f.errors;
  elapsed_ = f.elapsed;
}

void Prom::Observe(const base::StmtTrace& t) {
  std::string_view values[] = {conf_.DbName, conf_.DbAddr, t.table, base::StmtKindName(t.kind)};
  elapsed_->WithLabelValues(values).Observe(static_cast<double>(t.elapsed.count()));
  if (t.rows > 0) rows_->WithLabelValues(values).Add(static_cast<double>(t.rows));
  if (t.error != nullptr) errors_->WithLabelValues(values).Inc();
}

Status RegisterDbStatementMetrics(platform::metrics::Registry& registry) {
  const auto& f = Shared();
  if (auto st = registry.Register(f.rows); !st) return st;
  if (auto st = registry.Register(f.errors); !st) return st;
  return registry.Register(f.elapsed);
}

}  // namespace nurv::pgentry
