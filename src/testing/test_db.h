// TestDatabase: a fresh database on the test server (NURV_TEST_PG) for one
// test, dropped when the object goes away, so tests can run in parallel.
#pragma once

#include <string>

namespace nurv::testing {

class TestDatabase {
 public:
  // Creates a database with a unique name; fails the test (GTEST_SKIP is not
  // used: a missing server is an error) when NURV_TEST_PG is unset.
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  // Key/value connection string of the new database.
  const std::string& dsn() const { return dsn_; }
  // Connection string of the server's maintenance database.
  static std::string ServerDsn();
  // Host, port and user of the test server.
  static std::string Host();
  static int Port();
  static std::string User();

 private:
  std::string name_;
  std::string dsn_;
};

}  // namespace nurv::testing
