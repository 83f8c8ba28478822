#include <gtest/gtest.h>

#include "base/core/crypto_util.h"
#include "base/model/anomaly_records.h"

namespace nurv::base {
namespace {

AccountAnomalyParamsEV2Key Key(std::string gran, std::string by, std::string group, Includes in = {}) {
  return AccountAnomalyParamsEV2Key{std::move(by), std::move(group), std::move(gran), std::move(in)};
}

// The JSON text the last "::" part of an id stands for.
std::string FilterOf(const std::string& id) {
  auto hex = id.substr(id.rfind("::") + 2);
  std::string b64;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b64 += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  auto raw = Base64Decode(b64);
  return raw ? *raw : "";
}

TEST(AnomalyParamsId, GoldenIdsAreStableAcrossComputations) {
  auto k = Key("daily", "service", "ecs");
  const std::string want =
      "daily::service::ecs::"
      "65794a6b6157316c626e4e706232357a496a706265794a725a586b694f694a7a5a584a3261574e6c49697769646d46736457567a496a706249"
      "6d566a63794a6466563073496e52685a794936626e56736248303d";
  EXPECT_EQ(k.GetId(), want);
  EXPECT_EQ(k.GetId(), want);

  Includes in;
  in.Dimensions.push_back(Dimension{"region", {"r1"}});
  auto a = Key("daily", "account", "a1", in);
  const std::string json = R"({"dimensions":[{"key":"account","values":["a1"]},{"key":"region","values":["r1"]}],"tag":null})";
  auto first = a.GetId();
  EXPECT_EQ(FilterOf(first), json);
  EXPECT_EQ(a.GetId(), first);
}

TEST(AnomalyParamsId, TagGroupFoldsIntoTheTagAndStaysStable) {
  struct Case {
    const char* name;
    std::optional<Tags> tag;
  };
  for (const auto& c : std::vector<Case>{{"no tag", std::nullopt},
                                         {"same key", Tags{"env", std::vector<std::string>{"dev"}}},
                                         {"other key", Tags{"team", std::vector<std::string>{"x"}}}}) {
    Includes in;
    in.Tag = c.tag;
    auto k = Key("daily", "tag::env", "prod", in);
    auto fresh = k.Copy();
    auto first = k.GetId();
    EXPECT_EQ(k.GetId(), first) << c.name;
    EXPECT_EQ(fresh.GetId(), first) << c.name;
    EXPECT_NE(FilterOf(first).find("prod"), std::string::npos) << c.name;
  }
}

TEST(AnomalyParamsId, AllGroupsLabelIsTheWholeBill) {
  auto a = Key("daily", "region", AllGroupsLabel("region"));
  auto b = Key("daily", "service", "");
  EXPECT_EQ(a.GetId(), b.GetId());
  EXPECT_TRUE(a.GetId().starts_with("daily::total::::"));
}

TEST(AnomalyParams, DefaultsAndElementUpdates) {
  AccountAnomalyParams p;
  auto d = Key("daily", "service", "ecs");
  auto [od, def] = p.GetElementOnDemand(d);
  EXPECT_TRUE(def);
  EXPECT_EQ(od->WindowSize, 7);
  EXPECT_EQ(od->NewNormalDays, 7);
  auto m = Key("monthly", "service", "ecs");
  EXPECT_EQ(p.GetElementOnDemand(m).first->SeasonLen, 6);
  auto cap = Key("Monthly", "service", "ecs");
  EXPECT_EQ(p.GetElementOnDemand(cap).first->WindowSize, 7);

  AccountAnomalyParamsEV2 e{Key("daily", "service", "ecs"), {}};
  e.HoltWinters.OnDemand = ParamsOnDemandDefaultDaily;
  e.HoltWinters.OnDemand->Sensitivity = 50;
  e.HoltWinters.Subscription = ParamsSubscriptionDefaultDaily;
  p.UpdateElement(&e);
  AccountAnomalyParamsEV2 sub_only{Key("daily", "service", "ecs"), {}};
  sub_only.HoltWinters.Subscription = ParamsSubscription{};
  p.UpdateElement(&sub_only);
  ASSERT_EQ(p.Elements.size(), 1u);
  auto look = Key("daily", "service", "ecs");
  auto got = p.GetElementOnDemand(look);
  EXPECT_FALSE(got.second);
  EXPECT_EQ(got.first->Sensitivity, 50);

  // An apply-to-all on-demand clears the group's on-demand, keeps its subscription.
  AccountAnomalyParamsEV2 all{Key("daily", "service", ""), {}};
  all.HoltWinters.OnDemand = ParamsOnDemandDefaultDaily;
  p.UpdateApplyToAllElement(&all);
  EXPECT_FALSE(p.Elements[0].HoltWinters.OnDemand.has_value());
  EXPECT_TRUE(p.Elements[0].HoltWinters.Subscription.has_value());
  EXPECT_NE(p.GetApplyToAllElementOnDemand("region", "daily", Includes{}), nullptr);

  ParamsOnDemand s80;
  s80.Sensitivity = 80;
  s80.Enabled = true;
  auto ts = s80.ToSubscription();
  EXPECT_EQ(ts.TrendSensitivity, 80.0);
  EXPECT_EQ(ts.WindowSize, 90);
}

}  // namespace
}  // namespace nurv::base
