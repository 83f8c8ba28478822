#include "base/core/user.h"

#include <gtest/gtest.h>

#include "base/core/heartbeat.h"
#include "platform/boot/config_entry.h"

#include <yaml-cpp/yaml.h>

namespace nurv::base {
namespace {

// The shape of the bill model's rate overrides.
struct Override {
  std::string Date;
  std::vector<std::string> RateList;
  static void Describe(common::RecordBuilder<Override>& b) {
    NURV_FIELD(b, Date, "date");
    NURV_FIELD(b, RateList, "rateList");
  }
};

TEST(User, CreationHookAlwaysAssignsAFreshId) {
  User u;
  u.Id = "chosen";
  u.BeforeCreate();
  EXPECT_EQ(u.Id.rfind("user", 0), 0u);
  EXPECT_EQ(u.Id.size(), 24u);
  std::string first = u.Id;
  u.BeforeCreate();
  EXPECT_NE(u.Id, first);
}

TEST(User, JsonNeverShowsSecrets) {
  User u;
  u.Id = "user1";
  u.Email = "a@x.test";
  u.Password = "$2b$hash";
  u.MfaSecret = "sealed";
  u.MfaBackupCodes = "codes";
  u.MfaDevices = "[]";
  u.CurrencyOverride.text = R"([{"date":"2024-01"}])";
  std::string json = common::ToJson(u);
  EXPECT_EQ(json,
            R"({"id":"user1","avatar":"","email":"a@x.test","isEmailVerified":false,"fullName":"",)"
            R"("language":"","currency":"","phone":"","signUpMethod":"","disabled":false,)"
            R"("mustChangePassword":false,"mfaEnabled":false})");
}

TEST(User, CurrencyOverrideByExactDate) {
  User u;
  EXPECT_FALSE(u.GetCurrencyOverride<Override>("2024-01"));
  u.CurrencyOverride.text =
      R"([{"date":"2024-01","rateList":["first"]},{"date":"2024-01","rateList":["second"]},{"date":"2024-02"}])";
  auto o = u.GetCurrencyOverride<Override>("2024-01");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->RateList, std::vector<std::string>{"first"});
  EXPECT_FALSE(u.GetCurrencyOverride<Override>("2024-01-01 00:00:00"));
  EXPECT_TRUE(u.GetCurrencyOverride<Override>("2024-02"));
  EXPECT_EQ(u.CurrencyOverrides<Override>()->size(), 3u);
}

TEST(User, AdminLinesJson) {
  AdminAccount a;
  a.Id = "account1";
  a.CreatedAt = common::Time(std::chrono::seconds(0));
  EXPECT_EQ(common::ToJson(a),
            R"({"id":"account1","name":"","type":"","userEmail":"","createdAt":"1970-01-01T00:00:00Z",)"
            R"("source":"","location":"","currency":"","locked":false,"autoSync":false})");
  EXPECT_EQ(common::ToJson(AdminTable{"users", 3, 8192}), R"({"name":"users","rows":3,"bytes":8192})");
}

TEST(Node, ModeAndVersion) {
  struct Case {
    std::string yaml, mode;
  };
  for (const Case& c : {Case{"{}", "all-in-one"}, Case{"{mode: {worker: true}}", "worker"},
                        Case{"{mode: {web: true, worker: true}}", "web"},
                        Case{"{mode: {demo: true, web: true}}", "demo"}, Case{"{mode: {cron: true}}", "all-in-one"}}) {
    platform::ConfigEntry config("nurv", YAML::Load(c.yaml));
    EXPECT_EQ(NodeMode(&config), c.mode) << c.yaml;
  }
  platform::ConfigEntry empty("nurv", YAML::Load("{version: ''}"));
  EXPECT_EQ(NodeVersion(&empty), "local");
  platform::ConfigEntry versioned("nurv", YAML::Load("{version: v1.2.3}"));
  EXPECT_EQ(NodeVersion(&versioned), "v1.2.3");
  EXPECT_EQ(NodeMode(nullptr), "all-in-one");
}

}  // namespace
}  // namespace nurv::base
