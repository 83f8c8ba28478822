#include "pgentry/config.h"

#include <yaml-cpp/yaml.h>

#include "platform/boot/yaml_util.h"

namespace nurv::pgentry {

void LoggerConfig::Describe(common::RecordBuilder<LoggerConfig>& b) {
  NURV_FIELD(b, Entry, "entry");
  NURV_FIELD(b, Level, "level");
  NURV_FIELD(b, Encoding, "encoding");
  NURV_FIELD(b, OutputPaths, "outputPaths");
  NURV_FIELD(b, SlowThresholdMs, "slowThresholdMs");
  NURV_FIELD(b, IgnoreRecordNotFoundError, "ignoreRecordNotFoundError");
}

void BootPostgresDb::Describe(common::RecordBuilder<BootPostgresDb>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Params, "params");
  NURV_FIELD(b, DryRun, "dryRun");
  NURV_FIELD(b, AutoCreate, "autoCreate");
  NURV_FIELD(b, PreferSimpleProtocol, "preferSimpleProtocol");
  NURV_FIELD(b, MaxIdleConn, "maxIdleConn");
  NURV_FIELD(b, MaxOpenConn, "maxOpenConn");
  NURV_FIELD(b, PromEnabled, "plugins.prom.enabled");
}

void BootPostgresE::Describe(common::RecordBuilder<BootPostgresE>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Description, "description");
  NURV_FIELD(b, Domain, "domain");
  NURV_FIELD(b, User, "user");
  NURV_FIELD(b, Pass, "pass");
  NURV_FIELD(b, Addr, "addr");
  NURV_FIELD(b, HealthCheckEnabled, "healthCheck.enabled");
  NURV_FIELD(b, HealthCheckIntervalMs, "healthCheck.intervalMs");
  NURV_FIELD(b, Database, "database");
  NURV_FIELD(b, Logger, "logger");
}

Result<BootPostgres> ParseBootPostgres(const YAML::Node& list) {
  BootPostgres out;
  if (!list.IsDefined() || list.IsNull()) return out;
  if (!list.IsSequence()) return Fail(Error::Plain("postgres: not a list"));
  for (size_t i = 0; i < list.size(); ++i) {
    BootPostgresE e;
    if (auto st = platform::DecodeYaml(list[i], e, "postgres[" + std::to_string(i) + "]"); !st) {
      return Fail(st.error());
    }
    out.Postgres.push_back(std::move(e));
  }
  return out;
}

Result<BootPostgres> ParseBootPostgresDocument(std::string_view yaml_text) {
  try {
    YAML::Node doc = YAML::Load(std::string(yaml_text));
    return ParseBootPostgres(platform::Child(doc, "postgres"));
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("boot document: ") + e.what()));
  }
}

}  // namespace nurv::pgentry
