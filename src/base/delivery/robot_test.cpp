#include "base/delivery/robot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nurv::base {
namespace {

TEST(Robot, CreationDefaultsAndPredicates) {
  RobotWebhook r;
  BeforeCreate(r);
  EXPECT_TRUE(r.Id.starts_with("robotwh"));
  EXPECT_TRUE(r.HookId.starts_with("hook"));
  EXPECT_NE(r.Id.substr(7), r.HookId.substr(4));
  EXPECT_EQ(r.Status, "active");
  EXPECT_EQ(r.ConnectionMode, "webhook");
  EXPECT_EQ(r.AppConfig, "{}");
  EXPECT_TRUE(IsEnabled(r));
  r.Status = "Active";
  EXPECT_FALSE(IsEnabled(r));
  RobotWebhook chosen;
  chosen.HookId = "hookmine";
  BeforeCreate(chosen);
  EXPECT_EQ(chosen.HookId, "hookmine");
  EXPECT_EQ(SetWebhookURL(chosen, "https://gw/x").WebhookURL, "https://gw/x");

  RobotWebhookScope s;
  s.AutoAuthorizeChats = true;
  BeforeCreate(s);
  EXPECT_TRUE(s.ID.starts_with("rws"));
  EXPECT_TRUE(IsUnrestricted(s));
  s.Units = {"u"};
  EXPECT_FALSE(IsUnrestricted(s));

  RobotChatBinding b;
  b.ChatName = "ops";
  BeforeCreate(b);
  EXPECT_EQ(b.Status, "pending");
  EXPECT_EQ(b.Source, "discovered");
  EXPECT_EQ(b.ChatRawName, "ops");
  RobotChatBinding raw;
  raw.ChatName = "ops";
  raw.ChatRawName = "ops-raw";
  BeforeCreate(raw);
  EXPECT_EQ(raw.ChatRawName, "ops-raw");

  EXPECT_TRUE(IsEmpty(std::nullopt));
  EffectiveRobotChatScope tag_only;
  tag_only.Includes.Tags = RobotTags{"env", {"prod"}};
  EXPECT_FALSE(IsEmpty(tag_only));
  EXPECT_TRUE(IsEmpty(EffectiveRobotChatScope{}));
}

TEST(Robot, SecretsAreSealed) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  RobotWebhook r;
  r.AppConfig = R"({"appId":"cli_1","appSecret":"s1","token":"t1","encodingAESKey":"k1","botToken":"b1","port":8080})";
  ASSERT_TRUE(EncryptAppConfig(r, ring.get()));
  auto sealed = nlohmann::json::parse(r.AppConfig);
  EXPECT_EQ(sealed["appId"], "cli_1");
  EXPECT_EQ(sealed["port"], 8080);
  for (auto [k, clear] : {std::pair{"appSecret", "s1"}, {"token", "t1"}, {"encodingAESKey", "k1"}, {"botToken", "b1"}}) {
    EXPECT_NE(sealed[k], clear) << k;
  }
  ASSERT_TRUE(DecryptAppConfig(r, ring.get()));
  EXPECT_EQ(nlohmann::json::parse(r.AppConfig),
            nlohmann::json::parse(R"({"appId":"cli_1","appSecret":"s1","token":"t1","encodingAESKey":"k1","botToken":"b1","port":8080})"));

  RobotWebhook bad;
  bad.AppConfig = "[1]";
  EXPECT_FALSE(EncryptAppConfig(bad, ring.get()));
  EXPECT_EQ(bad.AppConfig, "[1]");

  RobotWebhookCredential c{"user1", "access", "refresh", 1};
  ASSERT_TRUE(EncryptCredential(c, ring.get()));
  EXPECT_NE(c.AccessToken, "access");
  EXPECT_NE(c.RefreshToken, "refresh");
  ASSERT_TRUE(DecryptCredential(c, ring.get()));
  EXPECT_EQ(c.AccessToken, "access");
  EXPECT_EQ(c.RefreshToken, "refresh");
}

}  // namespace
}  // namespace nurv::base
