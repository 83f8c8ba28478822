// Starts the built nurv-server program against the test PostgreSQL and
// checks it from outside, as an operator would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <re2/re2.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/db/orm/db.h"
#include "http/client.h"
#include "testing/test_db.h"

extern char** environ;

namespace nurv::server {
namespace {

using Env = std::map<std::string, std::string>;

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One nurv-server process, its standard output and error in files.
class Server {
 public:
  explicit Server(const Env& env) {
    char out_tmpl[] = "/tmp/nurv-server-out.XXXXXX";
    char err_tmpl[] = "/tmp/nurv-server-err.XXXXXX";
    int out = ::mkstemp(out_tmpl);
    int err = ::mkstemp(err_tmpl);
    out_ = out_tmpl;
    err_ = err_tmpl;
    // The child's environment: ours without boot overrides or a JWT secret,
    // plus the test's.
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string_view v(*e);
      if (v.starts_with("NURV_BOOT_") || v.starts_with("NURV_JWT_SECRET=") || v.starts_with("DOMAIN=")) continue;
      vars.emplace_back(v);
    }
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(NURV_SERVER_BINARY), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(NURV_SERVER_BINARY, argv, envp.data());
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
  }
  ~Server() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(out_.c_str());
    ::unlink(err_.c_str());
  }

  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

  // Waits until the output holds `text` or the process ends; a generous
  // limit only guards against a hung start.
  bool WaitForOutput(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (Out().find(text) != std::string::npos) return true;
      if (Exited()) return Out().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool Exited() {
    if (exited_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }
  // The exit status (-1 when ended by a signal).
  int Wait() {
    if (!exited_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      exited_ = true;
      status_ = status;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  void Signal(int sig) { ::kill(pid_, sig); }

 private:
  pid_t pid_ = -1;
  std::string out_, err_;
  bool exited_ = false;
  int status_ = 0;
};

// Checks the text exposition format line by line: HELP and TYPE once per
// family and before its samples, names and labels well formed, values
// numbers. Returns the families seen.
std::set<std::string> CheckExposition(const std::string& text) {
  static const RE2 kHelp(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .*)");
  static const RE2 kType(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
  static const RE2 kSample(
      R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")*\})? )"
      R"((?:[-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?|[-+]?Inf|NaN))");
  std::set<std::string> helped, typed;
  std::map<std::string, std::string> types;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::string name, type;
    if (RE2::FullMatch(line, kHelp, &name)) {
      EXPECT_TRUE(helped.insert(name).second) << "second HELP: " << line;
    } else if (RE2::FullMatch(line, kType, &name, &type)) {
      EXPECT_TRUE(typed.insert(name).second) << "second TYPE: " << line;
      types[name] = type;
    } else if (RE2::FullMatch(line, kSample, &name)) {
      std::string family = name;
      for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        std::string base = name.size() > std::string(suffix).size() && name.ends_with(suffix)
                               ? name.substr(0, name.size() - std::string(suffix).size())
                               : "";
        if (!base.empty() && (types[base] == "histogram" || types[base] == "summary")) family = base;
      }
      EXPECT_TRUE(typed.count(family)) << "sample before its TYPE: " << line;
    } else {
      ADD_FAILURE() << "not in the exposition format: " << line;
    }
  }
  return typed;
}

class ServerPgTest : public ::testing::Test {
 protected:
  Env BaseEnv(int port) {
    std::string params = "[dbname=" + main_.name() + ", sslmode=disable]";
    std::string async_params = "[dbname=" + async_.name() + ", sslmode=disable]";
    return Env{
        {"NURV_BOOT_GIN_NURV_PORT", std::to_string(port)},
        {"NURV_BOOT_POSTGRES_NURV_ADDR",
         testing::TestDatabase::Host() + ":" + std::to_string(testing::TestDatabase::Port())},
        {"NURV_BOOT_POSTGRES_NURV_USER", testing::TestDatabase::User()},
        {"NURV_BOOT_POSTGRES_NURV_DATABASE_NURV_PARAMS", params},
        {"NURV_BOOT_POSTGRES_NURV_DATABASE_ASYNCJOBNURV_PARAMS", async_params},
        {"NURV_BOOT_CONFIG_NURV_CONTENT_CRYPTOTOKEN", "0123456789abcdef0123456789abcdef"},
        // The reference data comes from the built-in copies; nothing leaves 127.0.0.1.
        {"NURV_BOOT_OFFER_DISABLEREFRESH", "true"},
    };
  }
  int64_t NodeRows() {
    auto db = base::Db::Open(main_.dsn());
    EXPECT_TRUE(db);
    if (!db) return -1;
    auto rows = db->Exec("SELECT count(*) FROM nodes");
    EXPECT_TRUE(rows) << rows.error().Text();
    int64_t n = rows ? *rows->Int(0, 0) : -1;
    db->Close();
    return n;
  }

  testing::TestDatabase main_;
  testing::TestDatabase async_;
};

TEST_F(ServerPgTest, AllInOneServesAndStopsCleanly) {
  int port = FreePort();
  Server server(BaseEnv(port));
  ASSERT_TRUE(server.WaitForOutput("Nurv is ready to accept connection at " + std::to_string(port) +
                                   " with allInOne mode"))
      << server.Out() << server.Err();
  EXPECT_NE(server.Out().find("Starting budget alert monitoring"), std::string::npos);
  EXPECT_EQ(NodeRows(), 1);

  http::Client client;
  std::string base = "http://127.0.0.1:" + std::to_string(port);

  // A protected path without a token: refused by the token check with the
  // envelope; with a forged token the same.
  auto refused = client.Get(base + "/v1/nurv/bill/list");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->body, R"({"code":2000,"data":null,"error":{"message":"Unauthorized, missing JWT token"}})");
  auto forged = client.Get(base + "/v1/nurv/bill/list", {{"Authorization", "Bearer a.b.c"}});
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 401);
  EXPECT_NE(forged->body.find(R"("code":2004)"), std::string::npos);

  // An exempt prefix passes without a token; no package serves it yet.
  auto login = client.Get(base + "/v1/nurv/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 404);

  auto ready = client.Get(base + "/internal/v1/nurv/ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200);

  auto metrics = client.Get(base + "/internal/v1/nurv/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->Header("Content-Type").find("text/plain; version=0.0.4"), std::string::npos);
  auto families = CheckExposition(metrics->body);
  for (const char* f : {"nurv_info", "nurv_processes", "nurv_metrics_database_up", "nurv_http_requests_total",
                        "nurv_http_request_duration_seconds", "go_sql_open_connections", "go_sql_in_use_connections",
                        "go_sql_idle_connections", "go_sql_max_open_connections", "go_sql_wait_count_total"}) {
    EXPECT_TRUE(families.count(f)) << f << "\n" << metrics->body;
  }
  EXPECT_NE(metrics->body.find(R"(nurv_info{version="v2.0.16",mode="all-in-one"} 1)"), std::string::npos);
  EXPECT_NE(metrics->body.find(R"(nurv_processes{mode="all-in-one"} 1)"), std::string::npos);
  EXPECT_NE(metrics->body.find(R"(nurv_http_requests_total{method="GET",route="unmatched",code="401"} 2)"),
            std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find(R"(nurv_http_requests_total{method="GET",route="unmatched",code="404"} 1)"),
            std::string::npos);

  // The generated API description lists the routes the server has.
  auto sw = client.Get(base + "/internal/v1/nurv/sw/swagger.json");
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->status, 200);
  EXPECT_NE(sw->body.find(R"("/internal/v1/nurv/metrics")"), std::string::npos) << sw->body;
  auto page = client.Get(base + "/internal/v1/nurv/docs");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0) << server.Out() << server.Err();
  EXPECT_NE(server.Out().find("Stopping budget alert monitoring"), std::string::npos);
  EXPECT_EQ(NodeRows(), 0);
}

TEST_F(ServerPgTest, WorkerModeServesNoRoutes) {
  int port = FreePort();
  Env env = BaseEnv(port);
  env["NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WORKER"] = "true";
  Server server(env);
  ASSERT_TRUE(server.WaitForOutput("Nurv is ready is with worker mode")) << server.Out() << server.Err();
  EXPECT_EQ(server.Out().find("Starting budget alert monitoring"), std::string::npos);

  // The HTTP server of the boot document still listens, but publishes none
  // of the server's metrics and holds no API description.
  http::Client client;
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  auto metrics = client.Get(base + "/internal/v1/nurv/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->body.find("nurv_"), std::string::npos) << metrics->body;
  auto sw = client.Get(base + "/internal/v1/nurv/sw/swagger.json");
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->status, 404);

  auto db = base::Db::Open(main_.dsn());
  ASSERT_TRUE(db);
  auto node = db->Exec("SELECT mode, port FROM nodes");
  ASSERT_TRUE(node);
  ASSERT_EQ(node->size(), 1u);
  EXPECT_EQ(node->Text(0, 0), "worker");
  EXPECT_EQ(node->Text(0, 1), "0");
  db->Close();

  server.Signal(SIGINT);
  EXPECT_EQ(server.Wait(), 0) << server.Err();
  EXPECT_NE(server.Out().find("Budget alert monitoring is not running"), std::string::npos);
  EXPECT_EQ(NodeRows(), 0);
}

// Two processes started together on databases that do not exist yet: both
// create, migrate and serve; each is listed, and stopping one leaves the
// other listed.
TEST_F(ServerPgTest, TwoProcessesStartTogether) {
  std::string main_db = main_.name() + "_fresh";
  std::string async_db = async_.name() + "_fresh";
  auto env_for = [&](int port, bool worker) {
    Env env = BaseEnv(port);
    env["NURV_BOOT_POSTGRES_NURV_DATABASE_NURV_PARAMS"] = "[dbname=" + main_db + ", sslmode=disable]";
    env["NURV_BOOT_POSTGRES_NURV_DATABASE_ASYNCJOBNURV_PARAMS"] = "[dbname=" + async_db + ", sslmode=disable]";
    if (worker) env["NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WORKER"] = "true";
    return env;
  };
  int web_port = FreePort();
  int worker_port = FreePort();
  auto web = std::make_unique<Server>(env_for(web_port, false));
  auto worker = std::make_unique<Server>(env_for(worker_port, true));
  ASSERT_TRUE(web->WaitForOutput("Nurv is ready to accept connection at " + std::to_string(web_port)))
      << web->Out() << web->Err();
  ASSERT_TRUE(worker->WaitForOutput("Nurv is ready is with worker mode")) << worker->Out() << worker->Err();
  for (Server* s : {web.get(), worker.get()}) {
    std::string all = s->Out() + s->Err();
    EXPECT_EQ(all.find("migration failed"), std::string::npos) << all;
    EXPECT_FALSE(s->Exited());
  }
  http::Client client;
  auto ready = client.Get("http://127.0.0.1:" + std::to_string(web_port) + "/internal/v1/nurv/ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200);

  std::string dsn = main_.dsn();
  dsn.replace(dsn.rfind(main_.name()), main_.name().size(), main_db);
  auto db = base::Db::Open(dsn);
  ASSERT_TRUE(db) << db.error().Text();
  auto tables = db->Exec(
      "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public' AND table_name IN "
      "('nodes', 'users', 'accounts', 'settings')");
  ASSERT_TRUE(tables) << tables.error().Text();
  EXPECT_EQ(tables->Text(0, 0), "4");
  auto modes = [&] {
    auto r = db->Exec("SELECT string_agg(mode, ',' ORDER BY mode) FROM nodes");
    return r ? std::string(r->Text(0, 0)) : std::string("?");
  };
  EXPECT_EQ(modes(), "all-in-one,worker");

  worker->Signal(SIGTERM);
  EXPECT_EQ(worker->Wait(), 0) << worker->Err();
  EXPECT_EQ(modes(), "all-in-one") << "the worker's stop leaves the web process listed";
  web->Signal(SIGTERM);
  EXPECT_EQ(web->Wait(), 0) << web->Err();
  EXPECT_EQ(modes(), "");
  db->Close();
  web.reset();
  worker.reset();

  auto admin = base::Db::Open(main_.dsn());
  ASSERT_TRUE(admin);
  for (const auto& name : {main_db, async_db}) {
    base::Sql drop("DROP DATABASE IF EXISTS ");
    drop.ConfiguredIdent(name);
    EXPECT_TRUE(admin->Exec(drop));
  }
  admin->Close();
}

TEST_F(ServerPgTest, FailingStartsEndWithTheirMessage) {
  struct Case {
    const char* name;
    Env extra;
    std::string message;
  };
  std::string addr = testing::TestDatabase::Host() + ":" + std::to_string(testing::TestDatabase::Port());
  const Case cases[] = {
      // The test server trusts every local login, so an unknown role stands
      // for refused credentials.
      {"refused credentials", {{"NURV_BOOT_POSTGRES_NURV_USER", "no_such_role"}},
       "failed to connect to database at no_such_role@" + addr},
      {"a mode combination that cannot serve", {{"NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WEB", "true"},
                                                {"NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WORKER", "true"}},
       "mode.web cannot be combined with mode.worker"},
      {"no cryptoToken", {{"NURV_BOOT_CONFIG_NURV_CONTENT_CRYPTOTOKEN", ""}}, "cryptoToken: crypto/aes: invalid key size 0"},
      {"a JWT secret too short", {{"NURV_JWT_SECRET", "0123456789012345678901234567890"}},
       "NURV_JWT_SECRET needs at least 32 characters"},
  };
  for (const auto& c : cases) {
    Env env = BaseEnv(FreePort());
    for (const auto& [k, v] : c.extra) env[k] = v;
    Server server(env);
    EXPECT_EQ(server.Wait(), 1) << c.name;
    EXPECT_NE(server.Err().find(c.message), std::string::npos) << c.name << ": " << server.Err();
    EXPECT_EQ(server.Out().find("Nurv is ready"), std::string::npos) << c.name;
    std::string err = server.Err();
    EXPECT_EQ(err.find("0123456789abcdef0123456789abcdef"), std::string::npos) << "a secret reached the log";
  }
  // Starts that failed after the heartbeat began leave no node row.
  EXPECT_EQ(NodeRows(), 0);
}

}  // namespace
}  // namespace nurv::server
