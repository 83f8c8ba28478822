#include "base/db/clause.h"

#include <gtest/gtest.h>

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "base/model/account.h"

namespace nurv::base {
namespace {

TEST(ClauseBuilder, ConditionsInOrder) {
  auto c = NewClauseBuilder()
                .WithUserId("u1")
                .WithAccountId("a1")
                .WithOwnerId("")
                .WithServiceCode("")
                .WithGroupBy({"service_code", "", "region_code"})
                .Build();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].condition.text(), "\"user_id\" = ?");
  EXPECT_EQ(c[0].condition.args()[0].text, "u1");
  EXPECT_EQ(c[1].condition.text(), "\"account_id\" = ?");
  EXPECT_EQ(c[2].condition.text(), "\"service_code\" = ?");  // empty code: a test for the empty text
  EXPECT_EQ(c[2].condition.args()[0].text, "");
  EXPECT_EQ(c[3].kind, Clause::Kind::kGroupBy);
  EXPECT_EQ(c[3].columns, (std::vector<std::string>{"service_code", "region_code"}));
}

TEST(ClauseBuilder, MetaAndAccount) {
  ReqMeta meta;
  auto user = std::make_shared<User>();
  user->Id = "user42";
  meta.User = user;
  Account acc;
  acc.Id = "account7";
  auto c = NewClauseBuilder().WithMeta(meta).WithAccount(acc).Build();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].condition.args()[0].text, "user42");
  EXPECT_EQ(c[1].condition.args()[0].text, "account7");
}

TEST(ClauseBuilder, TimePeriodByGranularity) {
  common::TimePeriod tp{"2024-01-30", "2024-02-01"};
  auto daily = NewClauseBuilder().WithTimePeriod(tp, "daily").Build();
  EXPECT_EQ(daily[0].condition.text(), "\"timestamp\" = ANY(?)");
  EXPECT_EQ(daily[0].condition.args()[0].text, R"({"2024-01-30","2024-01-31","2024-02-01"})");
  auto monthly = NewClauseBuilder().WithTimePeriod(tp, "monthly").Build();
  EXPECT_EQ(monthly[0].condition.args()[0].text, R"({"2024-01","2024-02"})");
  auto both = NewClauseBuilder().WithTimePeriod(tp, "Daily").Build();
  EXPECT_EQ(both[0].condition.args()[0].text, R"({"2024-01-30","2024-01-31","2024-02-01","2024-01","2024-02"})");
  auto none = NewClauseBuilder().WithTimePeriod(common::TimePeriod{"", "2024-02-01"}, "daily").Build();
  EXPECT_EQ(none[0].condition.args()[0].text, "{}");  // matches no row
}

TEST(ClauseBuilder, StringSliceToSqlQuery) {
  auto s = StringSliceToSqlQuery({"a", "b'); DROP TABLE x; --", "c"});
  EXPECT_EQ(s.text(), "?,?,?");
  ASSERT_EQ(s.args().size(), 3u);
  EXPECT_EQ(s.args()[1].text, "b'); DROP TABLE x; --");
  auto empty = StringSliceToSqlQuery({});
  EXPECT_EQ(empty.text(), "NULL");
  EXPECT_TRUE(empty.args().empty());
}

TEST(Settings, EmailInDomains) {
  struct Case {
    const char* email;
    const char* list;
    bool want;
  };
  const Case cases[] = {
      {"a@Example.com", " example.com , Other.org ", true},
      {"a@other.ORG", " example.com , Other.org ", true},
      {"a@dept.example.com", "example.com", true},
      {"a@badexample.com", "example.com", false},
      {"a@example.com  ", "example.com", true},
      {"no-at-sign", "example.com", false},
      {"no-at-sign", "", true},
      {"x@y.z", "   ", true},
      {"a@example.com", ",,,", false},
      {"a@evil.com@example.com", "example.com", true},
      {"a@example.com@evil.com", "example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EmailInDomains(c.email, c.list), c.want) << c.email << " / " << c.list;
}

}  // namespace
}  // namespace nurv::base
