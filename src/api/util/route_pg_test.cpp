#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/util/route.h"
#include "base/db/orm/db.h"
#include "error/nerr.h"
#include "http/client.h"
#include "http/server.h"
#include "testing/test_db.h"

namespace nurv::api::util {
namespace {

using namespace std::chrono_literals;

class FramePg : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = std::make_unique<base::Db>(std::move(*db));
    db_->pool()->SetMaxOpenConns(1);
    Routes routes(*router_, RouteEnv{}, "pg");
    routes.GET<NoBody, OwnAnswerResp>("/v1/nurv/pg/sleep", "A statement longer than the route's deadline")
        .NoToken()
        .Timeout(300ms)
        .Handle([this](Call&, const NoBody&, OwnAnswerResp&) -> Status {
          auto r = db_->Exec("SELECT pg_sleep(5)");
          if (!r) return Fail(nerr::DbError(r.error()));
          return Ok();
        });
    routes.GET<NoBody, OwnAnswerResp>("/v1/nurv/pg/one", "A short statement")
        .NoToken()
        .Timeout(300ms)
        .Handle([this](Call&, const NoBody&, OwnAnswerResp&) -> Status {
          auto r = db_->Exec("SELECT 1");
          if (!r) return Fail(nerr::DbError(r.error()));
          return Ok();
        });
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Shutdown(5s);
  }

  nurv::testing::TestDatabase tdb_;
  std::unique_ptr<base::Db> db_;
  std::shared_ptr<http::Router> router_ = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  std::string base_;
  http::Client client_;
};

constexpr std::string_view kTimedOut = R"({"code":1006,"error":{"message":"Request timed out"}})";

TEST_F(FramePg, PastTheDeadlineTheStatementIsCancelledInTheDatabase) {
  auto start = std::chrono::steady_clock::now();
  auto r = client_.Get(base_ + "/v1/nurv/pg/sleep");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the answer waited for the statement";

  auto other = base::Db::Open(tdb_.dsn());
  ASSERT_TRUE(other);
  auto running = other->Exec("SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(5)' AND state = 'active'");
  ASSERT_TRUE(running);
  EXPECT_EQ(running->Text(0, 0), "0");

  // The connection goes back to work without a deadline with the session's
  // own limit.
  auto limit = db_->Exec("SHOW statement_timeout");
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->Text(0, 0), "0");
  auto ok = client_.Get(base_ + "/v1/nurv/pg/one");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, R"({"code":0,"error":{}})");
}

TEST_F(FramePg, WaitingForAConnectionEndsAtTheDeadline) {
  auto held = db_->Conn();  // the pool's only connection
  ASSERT_TRUE(held);
  auto start = std::chrono::steady_clock::now();
  auto r = client_.Get(base_ + "/v1/nurv/pg/one");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  held->reset();
  auto ok = client_.Get(base_ + "/v1/nurv/pg/one");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, R"({"code":0,"error":{}})");
}

TEST_F(FramePg, AcquireWithoutADeadlineStillGivesUp) {
  db_->pool()->SetAcquireTimeout(100ms);
  auto held = db_->Conn();
  ASSERT_TRUE(held);
  auto r = db_->Exec("SELECT 1");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Text().find("no connection became free"), std::string::npos) << r.error().Text();
}

}  // namespace
}  // namespace nurv::api::util
