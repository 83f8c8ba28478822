#include "testing/test_db.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <pqxx/pqxx>

namespace nurv::testing {

namespace {
std::string Field(const std::string& dsn, const std::string& key) {
  auto pos = dsn.find(key + "=");
  while (pos != std::string::npos && pos > 0 && dsn[pos - 1] != ' ') pos = dsn.find(key + "=", pos + 1);
  if (pos == std::string::npos) return "";
  auto start = pos + key.size() + 1;
  auto end = dsn.find(' ', start);
  return dsn.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string UniqueName() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(rd() % 1000000);
}
}  // namespace

std::string TestDatabase::ServerDsn() {
  const char* env = std::getenv("NURV_TEST_PG");
  if (env == nullptr || *env == '\0') {
    throw std::runtime_error("NURV_TEST_PG is not set: run the tests through scripts/test");
  }
  return env;
}
std::string TestDatabase::Host() { return Field(ServerDsn(), "host"); }
int TestDatabase::Port() { return std::stoi(Field(ServerDsn(), "port")); }
std::string TestDatabase::User() { return Field(ServerDsn(), "user"); }

TestDatabase::TestDatabase() : name_(UniqueName()) {
  pqxx::connection c(ServerDsn());
  pqxx::nontransaction tx(c);
  tx.exec("CREATE DATABASE " + tx.quote_name(name_));
  dsn_ = "host=" + Host() + " port=" + std::to_string(Port()) + " user=" + User() + " dbname=" + name_ +
         " sslmode=disable";
}

TestDatabase::~TestDatabase() {
  try {
    pqxx::connection c(ServerDsn());
    pqxx::nontransaction tx(c);
    tx.exec("DROP DATABASE IF EXISTS " + tx.quote_name(name_) + " WITH (FORCE)");
  } catch (...) {
    // The throwaway server is removed after the run anyway.
  }
}

}  // namespace nurv::testing
