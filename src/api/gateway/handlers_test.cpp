#include "api/gateway/handlers.h"

#include <gtest/gtest.h>

#include <atomic>

#include "global/entries.h"
#include "http/router.h"
#include "http/worker_pool.h"

namespace nurv::api::gateway {
namespace {

TEST(GatewayArea, PreparesItsRecordAndRegistersNoRoute) {
  global::NurvEntries entries;
  http::Router router;
  RegisterHandlers(entries, router);
  EXPECT_TRUE(router.Routes().empty());

  auto h = BuildHandler(entries);
  ASSERT_TRUE(h->worker);
  EXPECT_FALSE(h->rbacManager);  // no database, no managers over it
  std::atomic<int> ran{0};
  for (int i = 0; i < 4; ++i) h->worker->Post([&] { ++ran; });
  h->worker->Join();
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace nurv::api::gateway
