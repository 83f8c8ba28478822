#include "cloudretry/cloudretry.h"

#include <gtest/gtest.h>

namespace nurv::cloudretry {
namespace {

using namespace std::chrono_literals;

TEST(Transient, Classification) {
  struct Case {
    std::string text;
    bool want;
  } cases[] = {
      {"read tcp: Connection reset by peer", true},
      {"AccessDenied: status code 403", false},
      {"InternalError: status code: 500", true},
      {"StatusCode=500", true},
      {"http status 502 bad", true},
      {"status: 5000 items", false},
      {"Throttling.User", true},
      {"RequestLimitExceeded", true},
      {"invalid parameter", false},
      {"EOF", true},
  };
  for (auto& c : cases) EXPECT_EQ(Transient(Error::Plain(c.text)), c.want) << c.text;
  EXPECT_FALSE(Transient(std::nullopt));
  EXPECT_FALSE(Transient(Error::Plain(std::string(platform::kCanceledText))));
  EXPECT_TRUE(Transient(Error::Plain(std::string(platform::kDeadlineText))));
  // Wrapped: the chain is searched.
  EXPECT_TRUE(Transient(Error::Coded(1006, "x", false, std::make_shared<Error>(Error::Plain("EOF")))));
}

TEST(Permanent, MarksOnceAndKeepsText) {
  Error e = Error::Plain("rate limit reached");
  Error p = Permanent(e);
  EXPECT_EQ(p.Text(), "rate limit reached");
  EXPECT_TRUE(IsPermanent(p));
  EXPECT_FALSE(Transient(p));
  Error pp = Permanent(p);
  EXPECT_TRUE(pp.Cause());
  EXPECT_FALSE(pp.Cause()->Cause() && IsPermanent(*pp.Cause()->Cause()));  // one mark
  EXPECT_FALSE(Permanent(std::optional<Error>()));
  // Found below other wrappers.
  EXPECT_TRUE(IsPermanent(Error::Coded(1006, "x", false, std::make_shared<Error>(p))));
}

TEST(Do, RetriesTransientErrorsOnly) {
  Backoff fast{1ms};
  auto ctx = platform::Ctx::Background();
  int calls = 0;
  auto st = Do(ctx, [&]() -> Status {
    return ++calls < 3 ? Fail(Error::Plain("Connection reset by peer")) : Ok();
  }, fast);
  EXPECT_TRUE(st);
  EXPECT_EQ(calls, 3);

  calls = 0;
  st = Do(ctx, [&]() -> Status { return ++calls, Fail(Error::Plain("AccessDenied: status code 403")); }, fast);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(st.error().Text(), "AccessDenied: status code 403");

  calls = 0;
  st = Do(ctx, [&]() -> Status {
    return Fail(Error::Plain("InternalError: status code: 500 #" + std::to_string(++calls)));
  }, fast);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(st.error().Text(), "InternalError: status code: 500 #3");

  calls = 0;
  st = Do(ctx, [&]() -> Status { return ++calls, Fail(Permanent(Error::Plain("rate limit"))); }, fast);
  EXPECT_EQ(calls, 1);

  // A ctx that ends during the wait: the cloud's error, no further call.
  auto done = ctx.WithCancel();
  done.Cancel();
  calls = 0;
  st = Do(done, [&]() -> Status { return ++calls, Fail(Error::Plain("timed out")); }, Backoff{1h});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(st.error().Text(), "timed out");

  calls = 0;
  auto page = Page<int>(ctx, [&]() -> Result<int> {
    if (++calls == 1) return Fail(Error::Plain("too many requests"));
    return 42;
  }, fast);
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, 42);
}

}  // namespace
}  // namespace nurv::cloudretry
