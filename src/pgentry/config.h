// The `postgres` items of the boot document as plain records: what a
// PostgreSQL connection entry is built from. The boot framework decodes its
// section into these through their declarations (ParseBootPostgres); provider adapters build them in
// code from their own section or from the main item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/record.h"
#include "error/error.h"

namespace YAML {
class Node;
}

namespace nurv::pgentry {

// The `logger` block of an item: the statement logger's settings.
struct LoggerConfig {
  std::string Entry;                     // logger entry to write through; the default one when empty
  std::string Level;                     // "info", "warn" (default), "error" or "silent"
  std::string Encoding;                  // "json" switches to JSON lines
  std::vector<std::string> OutputPaths;  // files, "stdout" or "stderr"
  int64_t SlowThresholdMs = 0;           // 5000 unless above 0
  bool IgnoreRecordNotFoundError = false;
  static void Describe(common::RecordBuilder<LoggerConfig>& b);
};

// One `database` item.
struct BootPostgresDb {
  std::string Name;                 // logical name, the key of the handle; skipped when empty
  std::vector<std::string> Params;  // "key=value" pieces; "sslmode=disable", "TimeZone=Asia/Shanghai" when empty
  bool DryRun = false;
  bool AutoCreate = false;
  bool PreferSimpleProtocol = false;
  int64_t MaxIdleConn = 0;  // applied when above 0
  int64_t MaxOpenConn = 0;  // applied when above 0
  bool PromEnabled = false;  // plugins.prom.enabled
  static void Describe(common::RecordBuilder<BootPostgresDb>& b);
};

// One item of the `postgres` list.
struct BootPostgresE {
  bool Enabled = false;
  std::string Name;
  std::string Description;
  std::string Domain;
  std::string User;  // "postgres" when empty
  std::string Pass;  // never logged
  std::string Addr;  // "localhost:5432" when empty
  bool HealthCheckEnabled = false;
  int64_t HealthCheckIntervalMs = 0;  // 5000 when below 1
  std::vector<BootPostgresDb> Database;
  LoggerConfig Logger;
  static void Describe(common::RecordBuilder<BootPostgresE>& b);
};

struct BootPostgres {
  std::vector<BootPostgresE> Postgres;
};

// Reads a `postgres` list (keys matched without regard to case). A value of
// the wrong shape is an error naming its key.
Result<BootPostgres> ParseBootPostgres(const YAML::Node& list);
// The same from a whole boot document's text (its `postgres` key).
Result<BootPostgres> ParseBootPostgresDocument(std::string_view yaml_text);

}  // namespace nurv::pgentry
