#include "base/contract/bill_request.h"

#include <gtest/gtest.h>

#include "base/core/req_meta.h"
#include "base/model/account.h"

namespace nurv::base {
namespace {

using common::TimePeriod;
using common::ZonedTime;

const ZonedTime kNow = ZonedTime::Date(2024, 8, 15, 12, 0, 0, 0, common::TimeZone::Utc());

ListABillReq List(std::string gran, std::string start, std::string end) {
  ListABillReq r;
  r.Query.Granularity = std::move(gran);
  r.Query.TimePeriod = TimePeriod{std::move(start), std::move(end)};
  return r;
}

TEST(ListABillReq, GetTimePeriod) {
  struct Case {
    ListABillReq req;
    TimePeriod want;
  } cases[] = {
      {List("monthly", "2024-01", "2024-03"), {"2023-12", "2024-03"}},
      {List("daily", "2024-03-01", "2024-03-02"), {"2024-02-29", "2024-03-02"}},
      {List("monthly", "", "2024-03"), {"2024-05-01", "2024-08-15"}},  // the default is not shifted
      {List("daily", "2024-03-01", ""), {"2024-05-01", "2024-08-15"}},
      {List("monthly", "bad", "2024-03"), {"bad", "2024-03"}},
      {List("Monthly", "2024-03-01", "2024-03-02"), {"2024-02-29", "2024-03-02"}},  // not exactly monthly: daily
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.req.GetTimePeriod(kNow), c.want) << c.req.Query.Granularity << " " << c.req.Query.TimePeriod.Start;
  }
  ListABillReq forecast = List("daily", "2024-03-10", "2024-03-12");
  forecast.ForecastHistoryStart = "2024-02-01";
  forecast.ForecastHistoryEnd = "2024-03-31";
  EXPECT_EQ(forecast.GetTimePeriod(kNow), (TimePeriod{"2024-02-01", "2024-03-31"}));
  forecast.ForecastHistoryStart = "2024-03-20";  // later than the start: ignored
  forecast.ForecastHistoryEnd = "2024-03-01";
  EXPECT_EQ(forecast.GetTimePeriod(kNow), (TimePeriod{"2024-03-09", "2024-03-12"}));

  auto [tp, months] = List("monthly", "2024-01", "2024-03").ListTs();
  EXPECT_EQ(months, (std::vector<std::string>{"2023-12", "2024-01", "2024-02", "2024-03"}));
  auto [dtp, days] = List("daily", "2024-03-01", "2024-03-02").ListTs();
  EXPECT_EQ(days, (std::vector<std::string>{"2024-02-29", "2024-03-01", "2024-03-02"}));
}

TEST(ListABillReq, ShouldSkipRows) {
  ListABillReq two = List("daily", "2024-03-01", "2024-03-02");
  two.ShouldSkipRows();
  EXPECT_TRUE(two.SkipRows);
  ListABillReq one = List("daily", "2024-03-01", "2024-03-01");
  one.ShouldSkipRows();
  EXPECT_FALSE(one.SkipRows);
  one.SkipRows = true;
  one.ShouldSkipRows();
  EXPECT_TRUE(one.SkipRows);  // never set back
  ListABillReq month = List("daily", "2024-02", "2024-02");
  month.ShouldSkipRows();
  EXPECT_TRUE(month.SkipRows);
  ListABillReq monthly = List("monthly", "2024-01", "2024-03");
  monthly.ShouldSkipRows();
  EXPECT_FALSE(monthly.SkipRows);
}

TEST(ABillQuery, Questions) {
  ListABillReq r = List("monthly", "2024-01", "2024-03");
  EXPECT_FALSE(r.HasCondition());
  r.Query.Includes.Dimensions = {Dimension{"service", {}}, Dimension{"service", {"ecs"}},
                                 Dimension{"vtag::k1", {"a"}}, Dimension{"nrn", {}}};
  EXPECT_TRUE(r.HasCondition());
  EXPECT_FALSE(r.HasDim("service", "ecs"));  // only the first dimension of a key counts
  EXPECT_FALSE(r.HasDim("region", "x"));
  EXPECT_FALSE(r.WithNrn());
  r.Query.Includes.Dimensions.push_back(Dimension{"nrn", {"nurv:u:..."}});
  EXPECT_TRUE(r.WithNrn());
  EXPECT_TRUE(r.WithVTag());
  r.Query.GroupBy = "vtag::k0";
  r.Query.Includes.Dimensions.push_back(Dimension{"vtag::k2", {"b", "c"}});
  auto [key, values] = r.GetVTagKeyAndValues();
  EXPECT_EQ(key, "k2");
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "c"}));

  r.Query.GroupBy = "tag::env";
  EXPECT_TRUE(r.UseTagBill());
  EXPECT_FALSE(r.HasTagFilter());
  EXPECT_EQ(r.GetTagKey(), "env");
  r.Query.Includes.Tag = Tags{"team", std::nullopt};
  EXPECT_EQ(r.GetTagKey(), "team");
  r.Query.GroupBy = "service";
  EXPECT_TRUE(r.UseTagBill());
  EXPECT_FALSE(r.WithVTag() && r.Query.GroupBy.starts_with("vtag::"));
}

// A request context whose access grant limits the region to r1.
ReqMeta RegionGrant() {
  ReqMeta m;
  m.Payload["includes"] = R"({"dimensions":[{"key":"region","values":["r1"]}]})";
  return m;
}

TEST(ListABillReq, WithRbacMetaNarrows) {
  ListABillReq r = List("monthly", "2024-01", "2024-03");
  r.Query.Includes.Dimensions = {Dimension{"region", {"r1", "r2"}}};
  ASSERT_TRUE(r.WithRbacMeta(RegionGrant()).has_value());
  EXPECT_EQ(r.Query.Includes.Dimensions, (std::vector<Dimension>{Dimension{"region", {"r1"}}}));
  GetABillReq g;
  g.Includes.Dimensions = {Dimension{"region", {"r2"}}};
  EXPECT_FALSE(g.WithRbacMeta(RegionGrant()).has_value());
}

TEST(ListABillReq, Json) {
  auto r = common::FromJson<ListABillReq>(
      R"({"granularity":"monthly","groupBy":"service","timePeriod":{"start":"2024-01","end":"2024-03"},)"
      R"("includes":{"dimensions":[{"key":"region","values":["r1"]}],"tag":null},"toCurrency":"USD","skipRows":true,)"
      R"("skipOverride":true,"forecastHistoryStart":"x"})");
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  EXPECT_EQ(r->Query.GroupBy, "service");
  EXPECT_FALSE(r->SkipOverride);  // internal fields are not on the wire
  EXPECT_EQ(r->ForecastHistoryStart, "");
  EXPECT_EQ(common::ToJson(*r),
            R"({"granularity":"monthly","groupBy":"service","timePeriod":{"start":"2024-01","end":"2024-03"},)"
            R"("includes":{"dimensions":[{"key":"region","values":["r1"]}],"tag":null},"toCurrency":"USD","skipRows":true})");
  GetABillSankeyReq s;
  EXPECT_TRUE(common::ToJson(s).starts_with(R"({"granularity":)"));
  s.BillType = "invoice";
  EXPECT_TRUE(common::ToJson(s).starts_with(R"({"billType":"invoice","granularity":)"));
}

TEST(ListABillReq, FinishWithTheRequest) {
  Account acc;
  acc.Id = "account1";
  acc.Location = "global";
  ListABillReq r = List("monthly", "2024-01", "2024-02");
  r.Query.GroupBy = "service";
  r.SkipRows = true;
  ABill jan = NewABill(acc, "2024-01", "monthly", "USD", "service");
  jan.NewGroup("ecs", "").Rows.emplace();
  ABillList out = FinishWithListABillReq({jan}, acc, r, nullptr);
  ASSERT_EQ(out.size(), 2u);  // December only served as the previous period
  EXPECT_EQ(out[0].Bill.Timestamp, "2024-01");
  EXPECT_FALSE(out[0].Groups[0].Rows.has_value());
}

TEST(OtherRequests, PeriodsTagsAndMonths) {
  GetABillSankeyReq s;
  EXPECT_EQ(s.GetTimePeriod(kNow), (TimePeriod{"2024-08-01", "2024-08-15"}));
  s.Query.TimePeriod = {"2024-01", "2024-02"};
  EXPECT_EQ(s.GetTimePeriod(kNow), (TimePeriod{"2024-01", "2024-02"}));  // no leading period

  GetABillGroupDimReq g;
  EXPECT_EQ(g.GetTimePeriod(kNow), (TimePeriod{"2014-08-01", "2024-08-15"}));
  EXPECT_FALSE(g.UseTagBill());
  EXPECT_TRUE(g.ShouldIncludeTag({}));
  g.Includes.Tag = Tags{"env", std::vector<std::string>{"prod"}};
  EXPECT_TRUE(g.UseTagBill());
  EXPECT_TRUE(g.HasCondition());
  EXPECT_TRUE(g.ShouldIncludeTag({Tag{"team", "a", ""}, Tag{"env", "prod", ""}, Tag{"env", "dev", ""}}));
  EXPECT_FALSE(g.ShouldIncludeTag({Tag{"env", "dev", ""}, Tag{"env", "prod", ""}}));
  EXPECT_FALSE(g.ShouldIncludeTag({Tag{"team", "a", ""}}));

  GetABillGroupDimByMonthReq m;
  EXPECT_TRUE(m.MonthList().empty());
  m.ByMonth = {{"2024-02", "service"}, {"2024-04", "service"}, {"2024-03", "service"}};
  EXPECT_EQ(m.MonthList(), (std::vector<std::string>{"2024-04", "2024-03", "2024-02", "2024-01"}));
  EXPECT_EQ(common::ToJson(m),
            R"({"ByMonth":[{"month":"2024-02","groupBy":"service"},{"month":"2024-04","groupBy":"service"},)"
            R"({"month":"2024-03","groupBy":"service"}],"includes":{"dimensions":[],"tag":null}})");
}

}  // namespace
}  // namespace nurv::base
