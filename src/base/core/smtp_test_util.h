// Test helpers for mail: certificates for 127.0.0.1 and a local aiosmtpd
// relay (smtp_test_server.py beside this file) in a child process.
// CTest runs tests from the source root, where the server script is found.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_in.h"

namespace nurv::base::testing {

namespace fs = std::filesystem;

// Certificates for 127.0.0.1: one the client is told to trust, one it is not.
struct Certs {
  fs::path dir;
  std::string ca, cert, key, other_cert, other_key;
};

inline const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    char tmpl[] = "/tmp/nurv-smtp-XXXXXX";
    c.dir = mkdtemp(tmpl);
    static fs::path cleanup = c.dir;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(cleanup, ec);
    });
    auto make = [&](const std::string& name) {
      std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                        (c.dir / (name + ".key")).string() + " -out " + (c.dir / (name + ".pem")).string() +
                        " >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    };
    make("trusted");
    make("other");
    c.cert = (c.dir / "trusted.pem").string();
    c.key = (c.dir / "trusted.key").string();
    c.ca = c.cert;  // self-signed: the certificate is its own root
    c.other_cert = (c.dir / "other.pem").string();
    c.other_key = (c.dir / "other.key").string();
    return c;
  }();
  return certs;
}

// aiosmtpd on 127.0.0.1, in a child process, for the life of the object.
class SmtpServer {
 public:
  SmtpServer(const std::string& tls, const std::string& cert = {}, const std::string& key = {}) {
    log_ = (TestCerts().dir / ("log-" + std::to_string(counter_++) + ".jsonl")).string();
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      // The server's own complaints (refused handshakes) go beside its log.
      FILE* err = std::fopen((log_ + ".stderr").c_str(), "w");
      if (err != nullptr) dup2(fileno(err), STDERR_FILENO);
      std::string script = "src/base/core/smtp_test_server.py";
      std::vector<std::string> args = {"/usr/bin/python3", script, "--tls", tls, "--log", log_};
      if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {0};
    if (fgets(line, sizeof line, out) != nullptr) std::sscanf(line, "PORT %d", &port_);
    fclose(out);
    EXPECT_GT(port_, 0) << "the test mail server did not start";
  }
  ~SmtpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

  // Events the server recorded, one JSON document each.
  std::vector<common::JsonDoc> Events() const {
    std::vector<common::JsonDoc> out;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) out.push_back(common::JsonDoc::Parse(line).value());
    return out;
  }
  std::vector<common::JsonDoc> Events(std::string_view kind) const {
    std::vector<common::JsonDoc> out;
    for (auto& e : Events()) {
      if (e.root().Find("event").GetString() == kind) out.push_back(e);
    }
    return out;
  }

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_;
};


}  // namespace nurv::base::testing
