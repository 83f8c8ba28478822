#include "base/core/base_tables.h"

#include <re2/re2.h>

#include <gtest/gtest.h>

#include "error/nerr.h"

namespace nurv::base {
namespace {

TEST(BaseTables, WebhookTypes) {
  for (const char* ok : {"Email", "LarkSuite", "DingTalk", "Slack", "WeChatWork"}) {
    EXPECT_TRUE(validWebhooks().contains(ok)) << ok;
  }
  EXPECT_FALSE(validWebhooks().contains("slack"));
  EXPECT_FALSE(validWebhooks().contains("Teams"));
}

TEST(BaseTables, SlackPatterns) {
  std::string text = "a<BR />b<br>c<Br/>d";
  RE2::GlobalReplace(&text, reSlackBrTag(), "\n");
  EXPECT_EQ(text, "a\nb\nc\nd");
  std::string html = "<div style=\"x\">hi</div><span\nclass=\"y\">there</span>";
  RE2::GlobalReplace(&html, reSlackHTMLTag(), "");
  EXPECT_EQ(html, "hithere");
  std::string bold = "**Total  ** and **x**";
  RE2::GlobalReplace(&bold, reSlackBoldTag(), "*\\1*");
  EXPECT_EQ(bold, "*Total* and *x*");
}

TEST(BaseTables, UsageTextParts) {
  re2::StringPiece in("vm12ab3");
  std::string part;
  std::vector<std::string> parts;
  while (RE2::FindAndConsume(&in, "(" + usageTextParts().pattern() + ")", &part)) parts.push_back(part);
  EXPECT_EQ(parts, (std::vector<std::string>{"vm", "12", "ab", "3"}));
}

TEST(BaseTables, MetricNamesOnlyForAlibabaCloud) {
  ASSERT_TRUE(eipMetricNames().contains("AlibabaCloud"));
  EXPECT_EQ(eipMetricNames().at("AlibabaCloud").OutRatePct, "acs_vpc_eip::net_out.rate_percentage");
  EXPECT_EQ(eipMetricNames().at("AlibabaCloud").InTraffic, "acs_vpc_eip::net.rx");
  EXPECT_EQ(ossMetricNames().at("AlibabaCloud").Requests, "acs_oss_dashboard::TotalRequestCount");
  EXPECT_FALSE(eipMetricNames().contains("TencentCloud"));
  EXPECT_FALSE(ossMetricNames().contains("AWS"));
  EXPECT_EQ(lbBillProductCode().at("alb"), "slb");
  EXPECT_EQ(lbBillProductCode().size(), 3u);
}

TEST(BaseTables, VTagUnitUnknown) {
  EXPECT_EQ(ErrVTagUnitUnknown().Text(), "unknown vtag unit");
  EXPECT_TRUE(ErrVTagUnitUnknown().HasStack());
  EXPECT_TRUE(IsVTagUnitUnknown(nerr::Wrap(ErrVTagUnitUnknown())));
  EXPECT_FALSE(IsVTagUnitUnknown(Error::Plain("other")));
}

TEST(BaseTables, WebhookLimiterStartsFull) {
  // Three sends leave at once; the limiter is process-wide, so only look at
  // its first burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(whLimiterGlobal().TryTake());
}

}  // namespace
}  // namespace nurv::base
