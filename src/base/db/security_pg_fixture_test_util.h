// A fresh main database for the tests of the user, token, node and key
// operations: the gateway over a new database with every main table.
#pragma once

#include <gtest/gtest.h>

#include "base/core/heartbeat.h"
#include "base/core/mcp_token.h"
#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "base/db/shared_db_state.h"
#include "testing/test_db.h"

namespace nurv::base::testing {

class SecurityDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedDbStateForTest();
    auto d = Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
    nurv = NewNurvDB(db);
    ASSERT_FALSE(MigrationFailure()) << *MigrationFailure();
  }
  void TearDown() override { ResetSharedDbStateForTest(); }

  User NewUser(const std::string& email) {
    User u;
    u.Email = email;
    EXPECT_TRUE(db.Create(u));
    return u;
  }

  ::nurv::testing::TestDatabase tdb;
  Db db;
  std::shared_ptr<NurvDB> nurv;
};

}  // namespace nurv::base::testing
