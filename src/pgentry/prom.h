// Prom: the metrics plugin of a database handle. For every statement it
// records the duration (summary elapsedNano), the rows affected (counter
// rowsAffected, when above 0) and failures (counter error), labelled by
// database, server address as configured, table and kind of statement.
//
// The three families exist once per process and are shared by every
// database that enables the plugin (its own label values keep them apart);
// the metrics endpoint publishes them after RegisterDbStatementMetrics.
//
// Thread safety: Observe may run on any number of threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/db/orm/trace.h"
#include "error/error.h"

namespace nurv::platform::metrics {
class CounterVec;
class SummaryVec;
class Registry;
}  // namespace nurv::platform::metrics

namespace nurv::pgentry {

struct PromConfig {
  bool Enabled = false;
  std::string DbAddr;  // the entry's addr as written (empty when absent)
  std::string DbName;  // the database's logical name
  std::string DbType;  // "postgresql"
};

// Namespace and subsystem of the family names: nurv_postgresql_rowsAffected, …
inline constexpr std::string_view kMetricNamespace = "nurv";

class Prom : public base::DbPlugin {
 public:
  // NewProm.
  explicit Prom(PromConfig conf);
  std::string_view Name() const override { return "nurv:prometheus"; }
  void Observe(const base::StmtTrace& t) override;
  const PromConfig& Conf() const { return conf_; }

 private:
  PromConfig conf_;
  std::shared_ptr<platform::metrics::CounterVec> rows_;
  std::shared_ptr<platform::metrics::CounterVec> errors_;
  std::shared_ptr<platform::metrics::SummaryVec> elapsed_;
};

// Registers the statement families (counters, then the summary) into a
// registry; the first registration error is returned.
Status RegisterDbStatementMetrics(platform::metrics::Registry& registry);

}  // namespace nurv::pgentry
