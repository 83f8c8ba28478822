#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <fstream>

#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/log_entries.h"
#include "platform/boot/overrides.h"
#include "platform/boot/yaml_util.h"

namespace nurv::platform {
namespace {

// Sets environment variables for one test and restores them after.
class ScopedEnv {
 public:
  void Set(const std::string& k, const std::string& v) {
    Save(k);
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  void Unset(const std::string& k) {
    Save(k);
    ::unsetenv(k.c_str());
  }
  ~ScopedEnv() {
    for (auto& [k, v] : saved_) {
      if (v) {
        ::setenv(k.c_str(), v->c_str(), 1);
      } else {
        ::unsetenv(k.c_str());
      }
    }
  }

 private:
  void Save(const std::string& k) {
    const char* old = std::getenv(k.c_str());
    saved_.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Records bootstrap and interrupt calls in one shared log.
class FakeEntry : public Entry {
 public:
  FakeEntry(std::string kind, std::string name, std::vector<std::string>* log, bool fail = false)
      : kind_(std::move(kind)), name_(std::move(name)), log_(log), fail_(fail) {}
  std::string Name() const override { return name_; }
  std::string Kind() const override { return kind_; }
  Status Bootstrap() override {
    log_->push_back("start " + name_);
    if (fail_) return Fail(Error::Plain("cannot connect"));
    return Ok();
  }
  void Interrupt() override { log_->push_back("stop " + name_); }
  std::string port;

 private:
  std::string kind_, name_;
  std::vector<std::string>* log_;
  bool fail_;
};

EntryFactory FakeKind(std::string kind, std::vector<std::string>* log) {
  return [kind, log](const YAML::Node& section, App&) -> Result<std::vector<std::shared_ptr<Entry>>> {
    std::vector<std::shared_ptr<Entry>> out;
    for (const auto& item : section) {
      auto e = std::make_shared<FakeEntry>(kind, LenientString(Child(item, "name")), log,
                                           LenientBool(Child(item, "fail")));
      e->port = LenientString(Child(item, "port"));
      out.push_back(e);
    }
    return out;
  };
}

constexpr const char* kDoc = R"(
app:
  name: nurv
config:
  - name: nurv
    content:
      mode:
        web: false
      jobs:
        opsWorkers: "5"
      version: v2.0.16
      smtp:
        port: 2525
      list: [a, b]
gin:
  - name: nurv
    port: 8080
    domain: "*"
postgres:
  - name: nurv
    user: postgres
    database:
      - name: Nurv
        maxOpenConn: 30
      - name: AsyncJobNurv
        maxOpenConn: 3
)";

TEST(Boot, LoadsEntriesByKindAndName) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  std::vector<std::string> log;
  App app;
  auto signer = std::make_shared<FakeEntry>("SignerJwtEntry", "nurv", &log);
  ASSERT_TRUE(app.AddEntry(signer));
  RegisterStandardKinds(app);
  app.RegisterKind("gin", FakeKind("HttpEntry", &log));
  ASSERT_TRUE(app.LoadDocument(kDoc)) << "load";
  EXPECT_EQ(app.Name(), "nurv");
  EXPECT_EQ(app.Find("SignerJwtEntry", "nurv"), signer);
  EXPECT_NE(app.Find("HttpEntry", "nurv"), nullptr);
  EXPECT_EQ(app.Find("HttpEntry", "other"), nullptr);
  auto cfg = app.FindAs<ConfigEntry>("ConfigEntry", "nurv");
  ASSERT_NE(cfg, nullptr);
  EXPECT_FALSE(cfg->GetBool("mode.web"));
  EXPECT_EQ(cfg->GetInt("JOBS.OPSWORKERS"), 5);  // keys without regard to case, numbers from text
  EXPECT_EQ(cfg->GetInt("jobs.syncWorkers"), 0);
  EXPECT_EQ(cfg->GetString("version"), "v2.0.16");
  EXPECT_EQ(cfg->GetInt("smtp.port"), 2525);
  EXPECT_EQ(cfg->GetStrings("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(cfg->Has("mode.cron"));
  EXPECT_TRUE(cfg->Has("mode.web"));
  // The logger section is absent: the standard-output entry stands in.
  EXPECT_EQ(DefaultLoggerEntry(app), StdoutLoggerEntry());
  // Sections without a kind stay readable in the document.
  EXPECT_EQ(LenientString(At(Child(app.Document(), "postgres")[0], "user")), "postgres");
  // An entry of the same kind and name is refused.
  EXPECT_FALSE(app.AddEntry(std::make_shared<FakeEntry>("SignerJwtEntry", "nurv", &log)));
}

TEST(Boot, EnvironmentOverrides) {
  struct Case {
    std::string var, value, path, want;
  };
  const Case cases[] = {
      {"GIN_NURV_PORT", "9090", "gin.0.port", "9090"},
      {"GIN_0_PORT", "9191", "gin.0.port", "9191"},
      {"POSTGRES_NURV_PASS", "s3cret", "postgres.0.pass", "s3cret"},          // created
      {"postgres_nurv_database_asyncjobnurv_maxopenconn", "7", "postgres.0.database.1.maxOpenConn", "7"},
      {"CONFIG_NURV_CONTENT_MODE_WEB", "true", "config.0.content.mode.web", "true"},
      {"CONFIG_NURV_CONTENT_MODE_CRON", "true", "config.0.content.mode.cron", "true"},  // created
      {"CONFIG_NURV_CONTENT_JOBS_OPSWORKERS", "9", "config.0.content.jobs.opsWorkers", "9"},
  };
  for (const auto& c : cases) {
    YAML::Node doc = YAML::Load(kDoc);
    auto failed = ApplyOverrides(doc, {{c.var, c.value}});
    EXPECT_TRUE(failed.empty()) << c.var;
    YAML::Node n = doc;
    std::string path = c.path;
    size_t start = 0;
    while (start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!step.empty() && std::isdigit(static_cast<unsigned char>(step[0]))) {
        n.reset(n[std::stoi(step)]);
      } else {
        n.reset(Child(n, step));
      }
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    EXPECT_EQ(LenientString(n), c.want) << c.var;
  }

  // A list value is read as YAML; a scalar cannot be walked through; an item
  // that does not exist is not created.
  YAML::Node doc = YAML::Load(kDoc);
  auto failed = ApplyOverrides(doc, {{"CONFIG_NURV_CONTENT_LIST", "[x, y, z]"},
                                     {"GIN_NURV_PORT_X", "1"},
                                     {"GIN_OTHER_PORT", "1"},
                                     {"GIN__PORT", "1"}});
  EXPECT_EQ(At(Child(doc, "config")[0], "content.list").size(), 3u);
  EXPECT_EQ(failed, (std::vector<std::string>{"GIN_NURV_PORT_X", "GIN_OTHER_PORT", "GIN__PORT"}));
  EXPECT_EQ(LenientString(Child(Child(doc, "gin")[0], "port")), "8080");
  EXPECT_EQ(Child(doc, "gin").size(), 1u);
}

TEST(Boot, EnvironmentOverridesReachEntries) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  env.Set("NURV_BOOT_GIN_NURV_PORT", "9999");
  env.Set("NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WEB", "true");
  std::vector<std::string> log;
  App app;
  RegisterStandardKinds(app);
  app.RegisterKind("gin", FakeKind("HttpEntry", &log));
  ASSERT_TRUE(app.LoadDocument(kDoc));
  EXPECT_EQ(app.FindAs<FakeEntry>("HttpEntry", "nurv")->port, "9999");
  EXPECT_TRUE(app.FindAs<ConfigEntry>("ConfigEntry", "nurv")->GetBool("mode.web"));
}

TEST(Boot, DomainFilter) {
  constexpr const char* doc = R"(
gin:
  - {name: a, port: 1}
  - {name: a, port: 2, domain: "*"}
  - {name: a, port: 3, domain: prod}
  - {name: b, port: 4, domain: test}
  - {name: c, port: 5, domain: prod}
  - {name: d, port: 6, enabled: false}
  - {name: d, port: 7, domain: "*"}
offer: {domain: test, enabled: true}
other: {domain: "*"}
)";
  struct Case {
    const char* domain;  // nullptr: unset
    std::vector<std::string> ports;
    bool offer;
  };
  const Case cases[] = {
      {nullptr, {"1", "7"}, false},
      {"prod", {"3", "5", "7"}, false},
      {"test", {"1", "4", "7"}, true},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    if (c.domain) {
      env.Set("DOMAIN", c.domain);
    } else {
      env.Unset("DOMAIN");
    }
    std::vector<std::string> log;
    App app;
    app.RegisterKind("gin", FakeKind("HttpEntry", &log));
    ASSERT_TRUE(app.LoadDocument(doc));
    std::vector<std::string> ports;
    for (const auto& e : app.FindKind("HttpEntry")) ports.push_back(std::static_pointer_cast<FakeEntry>(e)->port);
    EXPECT_EQ(ports, c.ports) << (c.domain ? c.domain : "(unset)");
    EXPECT_EQ(Child(app.Document(), "offer").IsDefined(), c.offer);
    EXPECT_TRUE(Child(app.Document(), "other").IsDefined());
  }
}

TEST(Boot, BootstrapOrderHooksAndReverseInterrupt) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  std::vector<std::string> log;
  App app;
  ASSERT_TRUE(app.AddEntry(std::make_shared<FakeEntry>("SignerJwtEntry", "signer", &log)));
  app.RegisterKind("gin", FakeKind("HttpEntry", &log));
  app.RegisterKind("postgres", FakeKind("PostgreSqlEntry", &log));
  ASSERT_TRUE(app.LoadDocument(R"(
postgres: [{name: pg}]
gin: [{name: http}]
)"));
  ASSERT_TRUE(app.Bootstrap());
  app.AddShutdownHook("Stop Nurv", [&] { log.push_back("hook Stop Nurv"); });
  app.AddShutdownHook("second", [&] { log.push_back("hook second"); });
  app.Shutdown();
  app.Shutdown();  // once only
  EXPECT_EQ(log, (std::vector<std::string>{"start signer", "start http", "start pg", "hook Stop Nurv",
                                           "hook second", "stop pg", "stop http", "stop signer"}));
}

TEST(Boot, FailedBootstrapStopsStartedEntries) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  std::vector<std::string> log;
  App app;
  app.RegisterKind("gin", FakeKind("HttpEntry", &log));
  ASSERT_TRUE(app.LoadDocument("gin: [{name: a}, {name: b}, {name: c, fail: true}, {name: d}]"));
  auto st = app.Bootstrap();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "entry c (HttpEntry) failed to start: cannot connect");
  EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b", "start c", "stop b", "stop a"}));
}

TEST(Boot, BadDocumentsAndCommandLine) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  {
    App app;
    auto st = app.LoadDocument("gin: [unclosed");
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().Text().find("boot document:"), std::string::npos);
  }
  {
    App app;
    EXPECT_FALSE(app.LoadDocument("- just\n- a list\n"));
  }
  {
    App app;
    RegisterStandardKinds(app);
    EXPECT_FALSE(app.LoadDocument("config: [{content: {a: 1}}]"));  // no name
  }
  std::string path = ::testing::TempDir() + "/boot_file.yaml";
  {
    std::ofstream f(path);
    f << "app: {name: from-file}\n";
  }
  {
    App app;
    const char* argv[] = {"nurv-server", "--boot", path.c_str()};
    ASSERT_TRUE(app.Load("app: {name: builtin}", 3, argv));
    EXPECT_EQ(app.Name(), "from-file");
  }
  {
    App app;
    std::string arg = "--boot=" + path;
    const char* argv[] = {"nurv-server", arg.c_str()};
    ASSERT_TRUE(app.Load("app: {name: builtin}", 2, argv));
    EXPECT_EQ(app.Name(), "from-file");
  }
  {
    App app;
    const char* argv[] = {"nurv-server"};
    ASSERT_TRUE(app.Load("app: {name: builtin}", 1, argv));
    EXPECT_EQ(app.Name(), "builtin");
  }
  {
    App app;
    const char* argv[] = {"nurv-server", "--port", "1"};
    auto st = app.Load("", 3, argv);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "unknown option \"--port\"; the only option is --boot <file>");
  }
  {
    App app;
    const char* argv[] = {"nurv-server", "--boot", "/nonexistent/boot.yaml"};
    EXPECT_FALSE(app.Load("", 3, argv));
    const char* argv2[] = {"nurv-server", "--boot"};
    EXPECT_FALSE(app.Load("", 2, argv2));
  }
  std::remove(path.c_str());
}

TEST(Boot, StopSignalsAreDelivered) {
  App::InstallSignalHandlers();
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
    ::raise(sig);
    EXPECT_EQ(App::WaitForShutdownSignal(), sig);
  }
  App::RequestShutdown();
  EXPECT_EQ(App::WaitForShutdownSignal(), 0);
}

TEST(Boot, LoggerEntriesAndDefaults) {
  ScopedEnv env;
  env.Unset("DOMAIN");
  App app;
  RegisterStandardKinds(app);
  std::string file = ::testing::TempDir() + "/boot_event.log";
  std::remove(file.c_str());
  ASSERT_TRUE(app.LoadDocument(fmt::format(R"(
logger:
  - {{name: quiet, outputPaths: [stderr], level: warn}}
  - {{name: logger, default: true}}
event:
  - {{name: event, default: true, outputPaths: ["{}"], encoding: flatten}}
)", file)));
  EXPECT_EQ(DefaultLoggerEntry(app)->Name(), "logger");
  auto ev = DefaultEventEntry(app);
  ASSERT_EQ(ev->Name(), "event");
  auto e = ev->NewEvent("GET /v1/x");
  e->IncCounter("op.ERROR");
  e->SetStatus("200");
  ev->Finish(*e);
  ev->Interrupt();
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find("event op=\"GET /v1/x\" status=200"), std::string::npos) << line;
  EXPECT_NE(line.find("counters={op.ERROR:1}"), std::string::npos) << line;
  std::remove(file.c_str());

  App bad;
  RegisterStandardKinds(bad);
  EXPECT_FALSE(bad.LoadDocument("logger: [{name: x, level: loud}]"));
}

}  // namespace
}  // namespace nurv::platform
