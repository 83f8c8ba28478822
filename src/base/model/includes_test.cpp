#include "base/model/includes.h"

#include <gtest/gtest.h>

#include "base/core/req_meta.h"

namespace nurv::base {
namespace {

Dimension D(std::string key, std::vector<std::string> values) { return Dimension{std::move(key), std::move(values)}; }

TEST(Includes, Normalise) {
  Includes in;
  in.Dimensions = {D("region", {"b", "a"}), D("service", {"x"}), D("region", {"a", "c"}), D("empty", {})};
  in.Tag = Tags{"env", std::vector<std::string>{"prod", "dev", "prod"}};
  in.Normalise();
  ASSERT_EQ(in.Dimensions.size(), 3u);
  EXPECT_EQ(in.Dimensions[0], D("empty", {}));
  EXPECT_EQ(in.Dimensions[1], D("region", {"a", "b", "c"}));
  EXPECT_EQ(in.Dimensions[2], D("service", {"x"}));
  EXPECT_EQ(*in.Tag->Values, (std::vector<std::string>{"dev", "prod"}));

  Includes none;
  none.Normalise();
  EXPECT_EQ(common::ToJson(none), R"({"dimensions":[],"tag":null})");
}

TEST(Includes, String) {
  Includes in;
  in.Dimensions = {D("service", {"ECS", "CVM"}), D("region", {})};
  in.Tag = Tags{"env", std::vector<std::string>{"prod"}};
  EXPECT_EQ(in.String(), R"(service:["ECS","CVM"],tag::env:["prod"])");
  in.Tag->Values.reset();
  EXPECT_EQ(in.String(), R"(service:["ECS","CVM"],tag::env:)");
  in.Tag->Values.emplace();
  EXPECT_EQ(in.String(), R"(service:["ECS","CVM"],tag::env:[])");

  Includes only_tag;
  only_tag.Tag = Tags{"k", std::vector<std::string>{"<a&b>"}};
  EXPECT_EQ(only_tag.String(), R"(tag::k:["\u003ca\u0026b\u003e"])");

  EXPECT_EQ(Includes{}.String(), "");
  Includes blank;
  blank.Dimensions = {D("region", {})};
  blank.Tag = Tags{"", std::vector<std::string>{"x"}};
  EXPECT_EQ(blank.String(), "");
}

TEST(Includes, AddGroup) {
  Includes in;
  in.AddGroup("service", "All Groups(service)");
  in.AddGroup("total", "x");
  in.AddGroup("service", "");
  EXPECT_TRUE(in.Dimensions.empty());

  in.Dimensions = {D("service", {"b"})};
  in.AddGroup("service", "a");
  in.AddGroup("service", "b");
  EXPECT_EQ(in.Dimensions[0], D("service", {"a", "b"}));

  Includes tag;
  tag.AddGroup("tag::env", "prod");
  ASSERT_EQ(tag.Dimensions.size(), 1u);
  EXPECT_EQ(tag.Dimensions[0], D("tag::env", {"prod"}));
  EXPECT_FALSE(tag.Tag.has_value());
  tag.Tag = Tags{"env", std::vector<std::string>{"test"}};
  tag.AddGroup("tag::env", "dev");
  EXPECT_EQ(*tag.Tag->Values, (std::vector<std::string>{"dev", "test"}));
}

TEST(Includes, QuestionsAndRemoveTag) {
  Includes in;
  EXPECT_TRUE(in.IsEmpty());
  in.Dimensions = {D("region", {})};
  EXPECT_TRUE(in.IsEmpty());
  in.Tag = Tags{"env", std::nullopt};
  EXPECT_FALSE(in.IsEmpty());  // a tag key without values counts
  EXPECT_TRUE(in.GroupByInDim("region"));
  EXPECT_FALSE(in.GroupByInDim("tag::region"));
  EXPECT_TRUE(in.GroupByInTag("tag::env"));
  EXPECT_FALSE(in.GroupByInTag("env"));
  in.Tag->Values = std::vector<std::string>{"a", "b", "a"};
  in.RemoveTag("tag::env", "a");
  EXPECT_EQ(*in.Tag->Values, (std::vector<std::string>{"b"}));
  in.RemoveTag("tag::other", "b");
  EXPECT_EQ(in.Tag->Values->size(), 1u);

  Includes copy = in.Copy();
  copy.Dimensions[0].Values.push_back("x");
  copy.Tag->Values->push_back("y");
  EXPECT_TRUE(in.Dimensions[0].Values.empty());
  EXPECT_EQ(in.Tag->Values->size(), 1u);
}

TEST(Tags, Operations) {
  Tags t{"env", std::vector<std::string>{"unassigned"}};
  EXPECT_TRUE(t.HasUnassigned());
  EXPECT_TRUE(t.ContainsValue("unassigned"));
  t.Values->push_back("prod");
  // Untagged groups stay selected beside the other values.
  EXPECT_TRUE(t.HasUnassigned());
  EXPECT_FALSE((Tags{"env", std::vector<std::string>{"Unassigned", "prod"}}.HasUnassigned()));
  EXPECT_FALSE((Tags{"env", std::nullopt}.HasUnassigned()));

  TagsList list_of{t, Tags{"team", std::nullopt}};
  TagsList copied = list_of;
  copied[0].Values->push_back("dev");
  EXPECT_EQ(list_of[0].Values->size(), 2u);
  EXPECT_FALSE(copied[1].Values.has_value());
  auto list = t.ToTagList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Key, "env");
  EXPECT_EQ(list[1].Value, "prod");
}

ReqMeta Grant(std::string json) {
  ReqMeta m;
  m.Payload["includes"] = std::move(json);
  return m;
}

TEST(IncludesGrant, SameKeyDimensionsNarrow) {
  struct Case {
    std::string name;
    std::vector<Dimension> request;
    std::string grant;
    std::vector<Dimension> want;
  } cases[] = {
      {"grant adds its dimension", {D("service", {"ecs"})}, R"({"dimensions":[{"key":"region","values":["r1"]}]})",
       {D("region", {"r1"}), D("service", {"ecs"})}},
      {"request inside the grant", {D("region", {"r1"})}, R"({"dimensions":[{"key":"region","values":["r1","r2"]}]})",
       {D("region", {"r1"})}},
      {"request partly outside", {D("region", {"r1", "r3"})},
       R"({"dimensions":[{"key":"region","values":["r1","r2"]}]})", {D("region", {"r1"})}},
      {"request key without values", {D("region", {})}, R"({"dimensions":[{"key":"region","values":["r2"]}]})",
       {D("region", {"r2"})}},
      {"grant key without values", {D("region", {"r5"})}, R"({"dimensions":[{"key":"region","values":[]}]})",
       {D("region", {"r5"})}},
      {"grant without filter", {D("region", {"r5"})}, R"({"domainId":"d1"})", {D("region", {"r5"})}},
  };
  for (auto& c : cases) {
    Includes in;
    in.Dimensions = c.request;
    in.Tag = Tags{"env", std::vector<std::string>{"prod"}};
    ASSERT_TRUE(in.WithRbacMeta(Grant(c.grant)).has_value()) << c.name;
    EXPECT_EQ(in.Dimensions, c.want) << c.name;
    EXPECT_FALSE(in.Tag.has_value()) << c.name;  // the grant's tag filter (none) replaces the request's
  }
}

TEST(IncludesGrant, DisjointRequestIsRefusedNotWidened) {
  Includes in;
  in.Dimensions = {D("region", {"r2"})};
  auto st = in.WithRbacMeta(Grant(R"({"dimensions":[{"key":"region","values":["r1"]}]})"));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Code(), 1000);
  EXPECT_EQ(in.Dimensions, (std::vector<Dimension>{D("region", {"r2"})}));  // unchanged
}

TEST(IncludesGrant, TagOfTheGrantAndUnreadableGrants) {
  Includes in;
  in.Dimensions = {D("service", {"b", "a"})};
  ASSERT_TRUE(in.WithRbacMeta(Grant(R"({"tag":{"key":"team","values":["x"]}})")).has_value());
  ASSERT_TRUE(in.Tag.has_value());
  EXPECT_EQ(in.Tag->Key, "team");
  EXPECT_EQ(in.Dimensions[0], D("service", {"a", "b"}));

  Includes plain;
  plain.Dimensions = {D("service", {"b", "a"})};
  ASSERT_TRUE(plain.WithRbacMeta(ReqMeta{}).has_value());  // no grant: only normalised
  EXPECT_EQ(plain.Dimensions[0], D("service", {"a", "b"}));

  Includes broken;
  broken.Dimensions = {D("service", {"b"})};
  auto st = broken.WithRbacMeta(Grant("{not json"));
  ASSERT_FALSE(st.has_value());  // a grant that cannot be read restricts everything
  EXPECT_EQ(st.error().Code(), 1006);
}

TEST(Includes, JsonRoundTrip) {
  auto in = common::FromJson<Includes>(R"({"dimensions":[{"key":"service","values":["a"]}],"tag":{"key":"k","values":null}})");
  ASSERT_TRUE(in.has_value());
  EXPECT_FALSE(in->Tag->Values.has_value());
  EXPECT_EQ(common::ToJson(*in), R"({"dimensions":[{"key":"service","values":["a"]}],"tag":{"key":"k","values":null}})");
}

}  // namespace
}  // namespace nurv::base
