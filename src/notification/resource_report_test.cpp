#include "notification/resource_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nurv::notification {
namespace {

base::ResourceInventory Row(std::string acc, std::string type, double pay, std::vector<std::string> flags = {}) {
  base::ResourceInventory r;
  r.AccountId = acc;
  r.AccountName = "name-" + acc;
  r.Type = std::move(type);
  r.MonthPayment = pay;
  r.Flags = std::move(flags);
  return r;
}

TEST(ResourceReport, CountsByTypeAndFlag) {
  const std::vector<base::ResourceInventory> rows = {
      Row("a", "db.rds", 10, {"stopped"}),
      Row("b", "compute.instance", 1.5, {"cpuOver", "stopped", "stopped", "madeUp"}),
      Row("a", "compute.instance", 2),
      Row("c", "vendor.thing", 100),  // counted in the totals only
      Row("d", "oss.bucket", 0, {"bucketCold"}),
  };
  const auto r = BuildResourceReport(rows, "en", "", nullptr, common::ZonedTime::Now());
  EXPECT_EQ(r.Currency, "USD");
  EXPECT_EQ(r.TotalCount, 5);
  EXPECT_EQ(r.AccountCount, 4);
  EXPECT_EQ(r.TotalPayment, "$113.50");
  ASSERT_EQ(r.Types.size(), 3u);
  EXPECT_EQ(r.Types[0].Name, "Servers");
  EXPECT_EQ(r.Types[0].Count, 2);
  EXPECT_EQ(r.Types[0].Payment, "$3.50");
  EXPECT_EQ(r.Types[0].FlagText, "stopped2 · CPU over1");
  EXPECT_EQ(r.Types[1].Name, "Object Storage");
  EXPECT_EQ(r.Types[2].Name, "Database");

  const auto de = BuildResourceReport(rows, "de", "CNY", nullptr, common::ZonedTime::Now());
  EXPECT_EQ(de.Types[2].Name, "Datenbank");
  EXPECT_EQ(de.TotalPayment, "¥113.50");
  EXPECT_EQ(ResourceMoney("EUR", 2), "EUR 2.00");

  EXPECT_EQ(ResourceAccountLine(r, "en"), "name-a, name-b, name-c +1");
  EXPECT_EQ(ResourceAccountLine(r, "zh"), "name-a、name-b、name-c 等 1 个");
}

TEST(ResourceReport, WeChatMarkdown) {
  ResourceReport r;
  r.Timestamp = "2026-12-18";
  r.AccountNames = {"shop_*"};
  r.TotalCount = 3;
  r.TotalPayment = "$3.50";
  r.Types = {{"Servers", 3, "$3.50", 3.5, "stopped1", {}}, {"Database", 0, "$0.00", 0, "", {}}};
  EXPECT_EQ(ResourceReportMarkdown(r, "en"),
            "# 📊 Resource report\n**Accounts: shop\\_\\*** · 2026-12-18\n\n"
            "Payment <font color=\"warning\">**$3.50**</font>\u3000·\u30003 resources\n\n**By type**\n"
            "> **Servers**\u30003 · $3.50\u3000<font color=\"comment\">stopped1</font>\n"
            "> **Database**\u30000 · $0.00\n");
  EXPECT_NE(ResourceReportMarkdown(r, "zh").find("共 3 个资源"), std::string::npos);
}

TEST(ResourceReport, OtherChannels) {
  const std::vector<base::ResourceInventory> rows = {
      Row("a", "compute.instance", 1, {"stopped"}), Row("a", "oss.bucket", 2, {"bucketEmpty"})};
  auto r = BuildResourceReport(rows, "en", "USD", nullptr, common::ZonedTime::Now());
  r.AccountNames = {"<a&b>"};
  r.Timestamp = "2026-12-18";

  EXPECT_EQ(ResourceReportMarkdownDing(r, "en"),
            "**Accounts: &lt;a&b&gt;** · 2026-12-18\n\n### $3.00\u3000·\u30002 resources\n\nPayment this month\n\n---\n\n"
            "**Servers** 1 · $1.00 `stopped1`\n\n**Object Storage** 1 · $2.00 `empty bucket1`\n\n");

  auto zh = BuildResourceReport(rows, "zh", "USD", nullptr, common::ZonedTime::Now());
  const auto lark = nlohmann::json::parse(ResourceReportLarkCard(zh, "zh"));
  EXPECT_EQ(lark["header"]["title"]["content"], "📊 资源同步报告");
  EXPECT_EQ(lark["elements"][3]["content"], "**服务器**\u30001 · $1.00\u3000<text_tag color='red'>停机1</text_tag>");
  EXPECT_EQ(lark["elements"][4]["content"],
            "**对象存储**\u30001 · $2.00\u3000<text_tag color='neutral'>空桶1</text_tag>");

  const auto slack = nlohmann::json::parse(ResourceReportSlack(r, "en"));
  ASSERT_EQ(slack["blocks"].size(), 5u);
  EXPECT_EQ(slack["blocks"][0]["elements"][0]["text"], "*&lt;a&amp;b&gt;* · 2026-12-18");
  EXPECT_EQ(slack["blocks"][4]["text"]["text"], "*Servers*  1 · $1.00  `stopped1`\n*Object Storage*  1 · $2.00  `empty bucket1`");

  const auto html = ResourceReportEmailHTML(r, "en");
  EXPECT_NE(html.find("&lt;a&amp;b&gt;"), std::string::npos);
  EXPECT_NE(html.find("background:#8a94a6"), std::string::npos);  // a flag without a colour is grey
  EXPECT_NE(html.find("background:#e24b4a"), std::string::npos);
}

}  // namespace
}  // namespace nurv::notification
