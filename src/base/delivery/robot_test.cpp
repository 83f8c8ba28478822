#include "base/delivery/robot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nurv::base {
namespace {

TEST(Robot, CreationDefaultsAndPredicates) {
  RobotWebhook r;
  ASSERT_TRUE(r.BeforeCreate());
  EXPECT_TRUE(r.Id.starts_with("robotwh"));
  EXPECT_TRUE(r.HookId.starts_with("hook"));
  EXPECT_NE(r.Id.substr(7), r.HookId.substr(4));
  EXPECT_EQ(r.Status, "active");
  EXPECT_EQ(r.ConnectionMode, "webhook");
  EXPECT_EQ(r.AppConfig.text, "{}");
  EXPECT_TRUE(IsEnabled(r));
  r.Status = "Active";
  EXPECT_FALSE(IsEnabled(r));
  RobotWebhook chosen;
  chosen.HookId = "hookmine";
  ASSERT_TRUE(chosen.BeforeCreate());
  EXPECT_EQ(chosen.HookId, "hookmine");
  EXPECT_EQ(SetWebhookURL(chosen, "https://gw/x").WebhookUrl, "https://gw/x");

  RobotWebhookScope s;
  s.AutoAuthorizeChats = true;
  s.BeforeCreate();
  EXPECT_TRUE(s.ID.starts_with("rws"));
  EXPECT_TRUE(IsUnrestricted(s));
  s.Units = {"u"};
  EXPECT_FALSE(IsUnrestricted(s));

  RobotChatBinding b;
  b.ChatName = "ops";
  b.BeforeCreate();
  EXPECT_EQ(b.Status, "pending");
  EXPECT_EQ(b.Source, "discovered");
  EXPECT_EQ(b.ChatRawName, "ops");
  RobotChatBinding raw;
  raw.ChatName = "ops";
  raw.ChatRawName = "ops-raw";
  raw.BeforeCreate();
  EXPECT_EQ(raw.ChatRawName, "ops-raw");

  EXPECT_TRUE(IsEmpty(std::nullopt));
  EffectiveRobotChatScope tag_only;
  tag_only.Includes.Tag = Tags{"env", std::vector<std::string>{"prod"}};
  EXPECT_FALSE(IsEmpty(tag_only));
  EXPECT_TRUE(IsEmpty(EffectiveRobotChatScope{}));
}

TEST(Robot, SecretsAreSealed) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  RobotWebhook r;
  r.AppConfig.text = R"({"appId":"cli_1","appSecret":"s1","token":"t1","encodingAESKey":"k1","botToken":"b1","port":8080})";
  ASSERT_TRUE(EncryptAppConfig(r, ring.get()));
  auto sealed = nlohmann::json::parse(r.AppConfig.text);
  EXPECT_EQ(sealed["appId"], "cli_1");
  EXPECT_EQ(sealed["port"], 8080);
  for (auto [k, clear] : {std::pair{"appSecret", "s1"}, {"token", "t1"}, {"encodingAESKey", "k1"}, {"botToken", "b1"}}) {
    EXPECT_NE(sealed[k], clear) << k;
  }
  ASSERT_TRUE(DecryptAppConfig(r, ring.get()));
  EXPECT_EQ(nlohmann::json::parse(r.AppConfig.text),
            nlohmann::json::parse(R"({"appId":"cli_1","appSecret":"s1","token":"t1","encodingAESKey":"k1","botToken":"b1","port":8080})"));

  RobotWebhook bad;
  bad.AppConfig.text = "[1]";
  EXPECT_FALSE(EncryptAppConfig(bad, ring.get()));
  EXPECT_EQ(bad.AppConfig.text, "[1]");

  RobotWebhookCredential c;
  c.UserId = "user1";
  c.AccessToken = "access";
  c.RefreshToken = "refresh";
  c.ExpiresAt = 1;
  ASSERT_TRUE(EncryptCredential(c, ring.get()));
  EXPECT_NE(c.AccessToken, "access");
  EXPECT_NE(c.RefreshToken, "refresh");
  ASSERT_TRUE(DecryptCredential(c, ring.get()));
  EXPECT_EQ(c.AccessToken, "access");
  EXPECT_EQ(c.RefreshToken, "refresh");
}

}  // namespace
}  // namespace nurv::base
