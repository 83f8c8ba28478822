#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "notification/card_model.h"
#include "notification/card_render.h"
#include "notification/report_text.h"

namespace nurv::notification {
namespace {

ABillReportMonthlyV2 Monthly() {
  ABillReportMonthlyV2 m;
  auto& r = m.Report;
  r.Timestamp = "2026-11";
  r.AccountName = "prod*";
  r.AccountType = "aws";
  r.Currency = "USD";
  r.GroupBy = "service";
  r.Balance = "$50.00";
  r.Monthly.Payment = "$110.00";
  r.Monthly.ChangeVsPrev = "🔺+10.0% ($10.00)";
  r.Monthly.ChangeDir = "up";
  r.Monthly.DiscountRate = "N/A";
  r.Monthly.DiscountAmount = "$0.00";
  r.Monthly.Top3.List = {{"EC2", "$60.00", 3, "54.55%"}, {"<b>S3</b>", "$50.00", 1, "45.45%"}};
  r.Daily.PaymentAvg = "$3.00";
  r.History.PaymentAvg = "$100.00";
  return m;
}

TEST(Card, MonthlyModel) {
  const auto c = ABillMonthlyCardModel(Monthly(), "en", "▁▅█");
  EXPECT_EQ(c.GroupLabel, "by Service");
  EXPECT_EQ(c.FooterMeta, "USD · by Service");
  ASSERT_EQ(c.Top3.size(), 2u);
  EXPECT_EQ(c.Top3[0].Pct, "55%");
  ASSERT_EQ(c.Metrics.size(), 5u);
  EXPECT_TRUE(c.Metrics[0].Mono);
  EXPECT_EQ(c.Metrics[3].Muted, "saved $0.00");

  const auto zh = ABillMonthlyCardModel(Monthly(), "zh", "");
  EXPECT_EQ(zh.GroupLabel, "按服务");
  EXPECT_EQ(zh.Metrics.size(), 4u);
  EXPECT_EQ(zh.Metrics[2].Muted, "省 $0.00");
  EXPECT_EQ(zh.Brand, "云成本订阅报告");
  EXPECT_EQ(ABillMonthlyCardModel(Monthly(), "de", "").HeroLabel, "Zahlung diesen Monat");
  EXPECT_EQ(ABillMonthlyCardModel(Monthly(), "xx", "").HeroLabel, "payment this month");
}

TEST(Card, DailyModelAndHistoryRows) {
  ABillReportDailyV2 d;
  d.Report.Daily.ChangeVsPrev = "⬇-10.0% ($10.00)";
  d.Report.GroupBy = "tag::env";
  const auto c = ABillDailyCardModel(d, "en", "");
  EXPECT_EQ(c.ChangeDir, "down");
  EXPECT_EQ(c.GroupLabel, "by env");
  EXPECT_EQ(c.Metrics.size(), 3u);

  std::vector<ABillReportV2Element> days(30, {"2026-11-01", "$1.00", ""});
  EXPECT_EQ(HistoryRows(days).size(), 7u);
  std::vector<ABillReportV2Element> months(13, {"2026-11", "$1.00", ""});
  EXPECT_EQ(HistoryRows(months).size(), 12u);
  EXPECT_TRUE(HistoryRows({}).empty());
}

TEST(Card, DingTalk) {
  const auto [title, text] = RenderDingTalkCard(ABillMonthlyCardModel(Monthly(), "en", "▁▅█"));
  EXPECT_EQ(title, "Cloud cost report $110.00");
  EXPECT_EQ(text,
            "<font color=#8f959e>prod\\* · aws · 2026-11 · by Service</font>\n\n# $110.00\n\n"
            "<font color=#8f959e>payment this month</font> · MoM <font color=#e24b4a>🔺+10.0%</font> "
            "<font color=#8f959e>($10.00)</font>"
            "\n\n---\n\n> **Top 3 sources**\n"
            "> 1. EC2\u3000\t **$60.00** · 55%\n"
            "> 2. &lt;b&gt;S3&lt;/b&gt;\u3000\t **$50.00** · 45%\n"
            "\n\n---\n\n"
            "<font color=#8f959e>Trend</font> \t ▁▅█ <font color=#8f959e>7d</font>  \n"
            "<font color=#8f959e>Daily</font> \t **$3.00**  \n"
            "<font color=#8f959e>Monthly</font> \t **$100.00**  \n"
            "<font color=#8f959e>Discount</font> \t **N/A** <font color=#8f959e>saved $0.00</font>  \n"
            "<font color=#8f959e>Balance</font> \t **$50.00**");
}

TEST(Card, WeChat) {
  auto c = ABillMonthlyCardModel(Monthly(), "zh", "");
  c.Top3.clear();
  EXPECT_EQ(RenderWeChatMarkdown(c),
            "**云成本订阅报告**\nprod\\* · aws · 2026-11 · 按服务\n\n## $110.00\n本月应付现金 · 环比 🔺+10.0% ($10.00)\n"
            "\n**日均**\u3000$3.00\n**月均**\u3000$100.00\n**折扣率**\u3000N/A 省 $0.00\n**余额**\u3000$50.00"
            "\n\nUSD · 按服务");
}

TEST(Card, Lark) {
  auto c = ABillMonthlyCardModel(Monthly(), "de", "");
  const auto j = nlohmann::json::parse(RenderLarkCard(c));
  EXPECT_EQ(j["header"]["template"], "red");
  EXPECT_EQ(j["header"]["title"]["content"], "Cloud-Kostenbericht");
  EXPECT_EQ(j["config"]["wide_screen_mode"], true);
  const auto& els = j["elements"];
  EXPECT_EQ(els[0]["content"], "prod\\* · aws · 2026-11 · nach Dienst");
  EXPECT_EQ(els[1]["text_size"], "heading-1");
  EXPECT_EQ(els[2]["content"],
            "Zahlung diesen Monat · Zum Vormonat <text_tag color='red'>🔺+10.0%</text_tag> ($10.00)");
  EXPECT_EQ(els[5]["columns"][1]["elements"][0]["content"], "**$60.00** · 55%");
  EXPECT_EQ(els[6]["columns"][0]["elements"][0]["content"], "2. &lt;b&gt;S3&lt;/b&gt;");
  EXPECT_EQ(els.back()["tag"], "note");

  // A history card: no change, a blue header, the hr after the pay line
  // leads straight to the metrics.
  CardModel h;
  h.Brand = "B";
  h.Hero = "$1.00";
  h.Metrics = {{"2026-11", "$1.00", "", false}};
  const auto hj = nlohmann::json::parse(RenderLarkCard(h));
  EXPECT_EQ(hj["header"]["template"], "blue");
  EXPECT_EQ(hj["elements"][3]["tag"], "hr");
  EXPECT_EQ(hj["elements"][4]["tag"], "column_set");
}

TEST(Card, Slack) {
  const auto j = nlohmann::json::parse(RenderSlackCard(ABillMonthlyCardModel(Monthly(), "en", "▁▅█")));
  EXPECT_EQ(j["text"], "Cloud cost report $110.00 (MoM 🔺+10.0% ($10.00))");
  const auto& a = j["attachments"][0];
  EXPECT_EQ(a["color"], "#e24b4a");
  const auto& b = a["blocks"];
  EXPECT_EQ(b[0]["elements"][0]["text"], "Cloud cost report · prod* · aws · 2026-11 · by Service");
  EXPECT_EQ(b[2]["text"]["text"], "payment this month · MoM ↑+10.0% ($10.00)");
  EXPECT_EQ(b[4]["text"]["text"], "*Top 3 sources*\n1. EC2  *$60.00* · 55%\n2. &lt;b&gt;S3&lt;/b&gt;  *$50.00* · 45%");
  EXPECT_EQ(b[6]["text"]["text"],
            "*Trend*\u3000`▁▅█` 7d\n*Daily*\u3000$3.00\n*Monthly*\u3000$100.00\n*Discount*\u3000N/A saved $0.00\n"
            "*Balance*\u3000$50.00");

  CardModel h;
  h.Brand = "B";
  h.Hero = "$1.00";
  const auto hj = nlohmann::json::parse(RenderSlackCard(h));
  EXPECT_EQ(hj["text"], "B $1.00 ( )");
  EXPECT_EQ(hj["attachments"][0]["color"], "#4b7bec");
  EXPECT_EQ(hj["attachments"][0]["blocks"][3]["type"], "divider");
  EXPECT_EQ(hj["attachments"][0]["blocks"][4]["type"], "section");
}

TEST(Card, DailyChart) {
  base::ABillList bills;
  for (std::string ts : {"2026-11-03", "2026-11-01", "2026-11-02"}) {
    base::ABill b;
    b.Bill.Timestamp = ts;
    b.Bill.Payment.Curr = base::Amount{};
    b.Bill.Payment.Curr->Total = ts == "2026-11-03" ? 10 : 5;
    bills.push_back(b);
  }
  bills[2].Bill.NoData = true;
  const auto points = DailyChartPoints(bills);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].Label, "11-01");
  EXPECT_EQ(DailySparkline(points), "▅▁█");
  EXPECT_EQ(bills[0].Bill.Timestamp, "2026-11-03");
}

}  // namespace
}  // namespace nurv::notification
