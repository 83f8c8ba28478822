#include "provider/common/paging.h"

#include <gtest/gtest.h>

#include "cloudretry/cloudretry.h"
#include "platform/ctx/ctx.h"

namespace nurv::provider::common {
namespace {

TEST(Paginator, OffsetListingEndsAtTheTotal) {
  auto p = Paginator::ByOffset(0);
  std::vector<int64_t> asked;
  while (p.HasMorePages()) {
    asked.push_back(p.Position());
    int64_t n = std::min<int64_t>(300, 650 - p.Position());
    ASSERT_TRUE(p.Advance({n, 650, "c" + std::to_string(p.Position())}));
  }
  EXPECT_EQ(asked, (std::vector<int64_t>{0, 300, 600}));
  EXPECT_EQ(p.Cursor(), "c600");
  EXPECT_FALSE(p.CheckMore());
}

TEST(Paginator, PageNumbersStopWhenThePagesCoverTheTotal) {
  struct Case {
    int64_t total, rp, calls;
  };
  // 1,000 roles at 200 a page are five pages, not a thousand calls.
  for (auto c : std::vector<Case>{{5, 200, 1}, {1000, 200, 5}, {1001, 200, 6}, {0, 200, 1}}) {
    auto p = Paginator::ByPage(1, c.rp);
    int64_t calls = 0, left = c.total;
    while (p.HasMorePages()) {
      ++calls;
      int64_t n = std::min(left, c.rp);
      left -= n;
      ASSERT_TRUE(p.Advance({n, c.total, std::nullopt}));
    }
    EXPECT_EQ(calls, c.calls) << c.total;
  }
}

TEST(Paginator, EmptyPagesRepeatedCursorsAndTheBoundEndTheListing) {
  auto empty = Paginator::ByOffset(0);
  ASSERT_TRUE(empty.Advance({300, 650, "a"}));
  EXPECT_FALSE(empty.Advance({0, 650, "b"}));
  EXPECT_FALSE(empty.HasMorePages());

  auto done = Paginator::ByOffset(0);
  EXPECT_TRUE(done.Advance({0, 0, std::nullopt}));
  EXPECT_FALSE(done.HasMorePages());

  auto repeat = Paginator::ByOffset(0);
  ASSERT_TRUE(repeat.Advance({10, 100, "x"}));
  EXPECT_FALSE(repeat.Advance({10, 100, "x"}));
  EXPECT_FALSE(repeat.HasMorePages());

  // No total at all: one page, then the listing ends.
  auto no_total = Paginator::ByOffset(0);
  ASSERT_TRUE(no_total.Advance({10, std::nullopt, std::nullopt}));
  EXPECT_FALSE(no_total.HasMorePages());

  auto bounded = Paginator::ByOffset(0, 3);
  int pages = 0;
  Status last = Ok();
  while (bounded.HasMorePages() && last) {
    ++pages;
    last = bounded.Advance({1, 1'000'000, std::nullopt});
  }
  EXPECT_EQ(pages, 3);
  EXPECT_FALSE(last);
}

TEST(PageRetry, StopsOnPermanentAndNonTransientFailures) {
  auto ctx = platform::Ctx::Background();
  auto is_perm = [](const Error& e) { return e.Text().find("AuthFailure") != std::string::npos; };
  int calls = 0, tokens = 0;
  auto st = PageWithRetry(
      ctx, 4, [&]() -> Status { return ++calls == 1 ? Fail(Error::Plain("InternalError")) : Ok(); }, is_perm,
      [&] { ++tokens; });
  EXPECT_TRUE(st);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tokens, 1);

  calls = 0;
  st = PageWithRetry(ctx, 4, [&]() -> Status { ++calls; return Fail(Error::Plain("AuthFailure")); }, is_perm, {});
  ASSERT_FALSE(st);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(cloudretry::IsPermanent(st.error()));

  calls = 0;
  st = PageWithRetry(ctx, 4, [&]() -> Status { ++calls; return Fail(Error::Plain("bad row")); }, is_perm, {});
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cloudretry::IsPermanent(st.error()));
}

TEST(PullFailures, TenNamesThenEllipsisAndThePermanentMark) {
  auto is_perm = [](const Error& e) { return e.Text() == "denied"; };
  PullFailures none(is_perm);
  EXPECT_FALSE(none.Err());
  none.Add("2025-01", std::nullopt);
  EXPECT_FALSE(none.Err());

  PullFailures f(is_perm);
  for (int m = 1; m <= 12; ++m) {
    char month[8];
    std::snprintf(month, sizeof month, "2024-%02d", m);
    f.Add(month, Error::Plain(m == 1 ? "busy" : "later"));
  }
  auto err = f.Err();
  ASSERT_TRUE(err);
  EXPECT_NE(err->Text().find("12 failed (2024-01, 2024-02, 2024-03, 2024-04, 2024-05, 2024-06, 2024-07, 2024-08, "
                             "2024-09, 2024-10, …): busy"),
            std::string::npos)
      << err->Text();
  EXPECT_FALSE(cloudretry::IsPermanent(*err));
  f.Add("2025-01", Error::Plain("denied"));
  EXPECT_TRUE(cloudretry::IsPermanent(*f.Err()));
}

}  // namespace
}  // namespace nurv::provider::common
