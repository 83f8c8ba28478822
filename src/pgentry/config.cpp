#include "pgentry/config.h"

#include <yaml-cpp/yaml.h>

#include "platform/boot/yaml_util.h"

namespace nurv::pgentry {

namespace {

using platform::Child;

template <class T>
Status Take(Result<T> r, T& out) {
  if (!r) return Fail(r.error());
  out = std::move(*r);
  return Ok();
}

Status ReadDb(const YAML::Node& n, const std::string& where, BootPostgresDb& d) {
  if (auto st = Take(platform::ReadString(Child(n, "name"), where + ".name"), d.Name); !st) return st;
  if (auto st = Take(platform::ReadStrings(Child(n, "params"), where + ".params"), d.Params); !st) return st;
  if (auto st = Take(platform::ReadBool(Child(n, "dryRun"), where + ".dryRun"), d.DryRun); !st) return st;
  if (auto st = Take(platform::ReadBool(Child(n, "autoCreate"), where + ".autoCreate"), d.AutoCreate); !st) return st;
  if (auto st = Take(platform::ReadBool(Child(n, "preferSimpleProtocol"), where + ".preferSimpleProtocol"),
                     d.PreferSimpleProtocol);
      !st) {
    return st;
  }
  if (auto st = Take(platform::ReadInt(Child(n, "maxIdleConn"), where + ".maxIdleConn"), d.MaxIdleConn); !st) {
    return st;
  }
  if (auto st = Take(platform::ReadInt(Child(n, "maxOpenConn"), where + ".maxOpenConn"), d.MaxOpenConn); !st) {
    return st;
  }
  return Take(platform::ReadBool(platform::At(n, "plugins.prom.enabled"), where + ".plugins.prom.enabled"),
              d.PromEnabled);
}

Status ReadItem(const YAML::Node& n, const std::string& where, BootPostgresE& e) {
  if (!n.IsMap()) return Fail(Error::Plain(where + ": not a map"));
  if (auto st = Take(platform::ReadBool(Child(n, "enabled"), where + ".enabled"), e.Enabled); !st) return st;
  if (auto st = Take(platform::ReadString(Child(n, "name"), where + ".name"), e.Name); !st) return st;
  if (auto st = Take(platform::ReadString(Child(n, "description"), where + ".description"), e.Description); !st) {
    return st;
  }
  if (auto st = Take(platform::ReadString(Child(n, "domain"), where + ".domain"), e.Domain); !st) return st;
  if (auto st = Take(platform::ReadString(Child(n, "user"), where + ".user"), e.User); !st) return st;
  if (auto st = Take(platform::ReadString(Child(n, "pass"), where + ".pass"), e.Pass); !st) return st;
  if (auto st = Take(platform::ReadString(Child(n, "addr"), where + ".addr"), e.Addr); !st) return st;
  if (auto st = Take(platform::ReadBool(platform::At(n, "healthCheck.enabled"), where + ".healthCheck.enabled"),
                     e.HealthCheckEnabled);
      !st) {
    return st;
  }
  if (auto st = Take(platform::ReadInt(platform::At(n, "healthCheck.intervalMs"), where + ".healthCheck.intervalMs"),
                     e.HealthCheckIntervalMs);
      !st) {
    return st;
  }
  YAML::Node dbs = Child(n, "database");
  if (dbs.IsDefined() && !dbs.IsNull()) {
    if (!dbs.IsSequence()) return Fail(Error::Plain(where + ".database: not a list"));
    for (size_t i = 0; i < dbs.size(); ++i) {
      BootPostgresDb d;
      if (auto st = ReadDb(dbs[i], where + ".database[" + std::to_string(i) + "]", d); !st) return st;
      e.Database.push_back(std::move(d));
    }
  }
  YAML::Node log = Child(n, "logger");
  if (log.IsDefined() && !log.IsNull()) {
    auto& l = e.Logger;
    std::string w = where + ".logger";
    if (auto st = Take(platform::ReadString(Child(log, "entry"), w + ".entry"), l.Entry); !st) return st;
    if (auto st = Take(platform::ReadString(Child(log, "level"), w + ".level"), l.Level); !st) return st;
    if (auto st = Take(platform::ReadString(Child(log, "encoding"), w + ".encoding"), l.Encoding); !st) return st;
    if (auto st = Take(platform::ReadStrings(Child(log, "outputPaths"), w + ".outputPaths"), l.OutputPaths); !st) {
      return st;
    }
    if (auto st = Take(platform::ReadInt(Child(log, "slowThresholdMs"), w + ".slowThresholdMs"), l.SlowThresholdMs);
        !st) {
      return st;
    }
    if (auto st = Take(platform::ReadBool(Child(log, "ignoreRecordNotFoundError"), w + ".ignoreRecordNotFoundError"),
                       l.IgnoreRecordNotFoundError);
        !st) {
      return st;
    }
  }
  return Ok();
}

}  // namespace

Result<BootPostgres> ParseBootPostgres(const YAML::Node& list) {
  BootPostgres out;
  if (!list.IsDefined() || list.IsNull()) return out;
  if (!list.IsSequence()) return Fail(Error::Plain("postgres: not a list"));
  for (size_t i = 0; i < list.size(); ++i) {
    BootPostgresE e;
    if (auto st = ReadItem(list[i], "postgres[" + std::to_string(i) + "]", e); !st) return Fail(st.error());
    out.Postgres.push_back(std::move(e));
  }
  return out;
}

Result<BootPostgres> ParseBootPostgresDocument(std::string_view yaml_text) {
  try {
    YAML::Node doc = YAML::Load(std::string(yaml_text));
    return ParseBootPostgres(Child(doc, "postgres"));
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("boot document: ") + e.what()));
  }
}

}  // namespace nurv::pgentry
