#include <gtest/gtest.h>

#include "base/db/delivery_api.h"

namespace nurv::base {
namespace {

TEST(DeliveryApi, BodiesAndViews) {
  auto req = common::FromJson<CreateWebhookReq>(
      R"({"language":null,"type":"Slack","URL":"https://hooks.example/x","emailProps":{"cc":["a"]}})");
  ASSERT_TRUE(req);
  EXPECT_FALSE(req->Language.has_value());
  EXPECT_EQ(req->URL, "https://hooks.example/x");

  RobotChatBinding c;
  c.ID = "rcb1";
  c.Tags = Tags{"env", std::vector<std::string>{"prod"}};
  auto view = RobotChatBindingView::Of(c);
  std::string json = common::ToJson(view);
  EXPECT_NE(json.find(R"("domains":[],"units":[],"accounts":[])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("tag":{"key":"env")"), std::string::npos) << json;

  RobotWebhook robot;
  robot.Id = "robotwh1";
  json = common::ToJson(robot);
  EXPECT_EQ(json.find("lastReceivedAt"), std::string::npos);
  EXPECT_EQ(json.find("webhookUrl"), std::string::npos);
  robot.WebhookUrl = "https://gw.example/hook/x";
  EXPECT_NE(common::ToJson(robot).find(R"("webhookUrl":"https://gw.example/hook/x")"), std::string::npos);

  SuccessResp ok;
  ok.Data.Success = true;
  EXPECT_TRUE(common::ToJson(ok).starts_with(R"({"code":0,"data":{"success":true},"error")"));

  auto lark = common::FromJson<LarkResp>(R"({"StatusCode":0,"StatusMessage":"success","code":0,"msg":"ok"})");
  ASSERT_TRUE(lark);
  EXPECT_EQ(lark->StatusMessage, "success");
}

}  // namespace
}  // namespace nurv::base
