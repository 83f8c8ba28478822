#include "base/model/dimension.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

using Attrs = std::vector<Attribute>;

// A typed record flattened through its JSON form.
struct Disk {
  std::string Type;
  int64_t SizeGb = 0;
  static void Describe(common::RecordBuilder<Disk>& b) {
    NURV_FIELD(b, Type, "type");
    NURV_FIELD(b, SizeGb, "sizeGb");
  }
};
struct Instance {
  std::string Id;
  std::vector<Disk> Disks;
  std::map<std::string, std::string> Tags;
  static void Describe(common::RecordBuilder<Instance>& b) {
    NURV_FIELD(b, Id, "id");
    NURV_FIELD(b, Disks, "disks");
    NURV_FIELD(b, Tags, "tags");
  }
};

TEST(Flatter, NestedObject) {
  auto attrs = Flatter().ToAttributesOfJson(R"({"d":1000000,"a":{"c":[true,"x"],"b":1}})");
  ASSERT_TRUE(attrs);
  EXPECT_EQ(*attrs, (Attrs{{"a.b", "1"}, {"a.c.0", "true"}, {"a.c.1", "x"}, {"d", "1e+06"}}));
}

TEST(Flatter, LeavesInTheGeneralShortForm) {
  auto attrs = Flatter().ToAttributesOfJson(
      R"({"a":123456,"b":1234567,"c":0.5,"d":null,"e":false,"f":0.00001,"g":12345678901234567890})");
  ASSERT_TRUE(attrs);
  EXPECT_EQ(*attrs, (Attrs{{"a", "123456"},
                           {"b", "1.234567e+06"},
                           {"c", "0.5"},
                           {"d", "<nil>"},
                           {"e", "false"},
                           {"f", "1e-05"},
                           {"g", "1.2345678901234567e+19"}}));
}

TEST(Flatter, ArraysAndEmptyContainers) {
  auto doc = common::JsonDoc::Parse(R"([{"k":"v"},{"k":"w","n":[]}])");
  ASSERT_TRUE(doc);
  auto attrs = Flatter().ToAttributes(doc->root());
  ASSERT_TRUE(attrs);
  EXPECT_EQ(*attrs, (Attrs{{"0.k", "v"}, {"1.k", "w"}}));

  auto empty = Flatter().ToAttributesOfJson(R"({"a":[],"b":{}})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Flatter, TypedRecordUsesItsJsonKeys) {
  Instance i{"i-1", {{"ssd", 40}, {"hdd", 500}}, {{"env", "prod"}}};
  auto attrs = Flatter().ToAttributes(i);
  ASSERT_TRUE(attrs);
  EXPECT_EQ(*attrs, (Attrs{{"disks.0.sizeGb", "40"},
                           {"disks.0.type", "ssd"},
                           {"disks.1.sizeGb", "500"},
                           {"disks.1.type", "hdd"},
                           {"id", "i-1"},
                           {"tags.env", "prod"}}));
}

TEST(Flatter, NonObjectsFailWithCode1004) {
  for (auto r : {Flatter().ToAttributes(std::vector<Disk>{{"ssd", 1}}), Flatter().ToAttributes(std::string("x")),
                 Flatter().ToAttributes(int64_t{5}), Flatter().ToAttributesOfJson("{not json")}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Code(), 1004);
    EXPECT_TRUE(r.error().Cause());
  }
  auto null = Flatter().ToAttributesOfJson("null");
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->empty());
  flattenToAttributes slash("/");
  EXPECT_EQ(slash.ToAttributesOfJson(R"({"a":{"b":"c"}})").value(), (Attrs{{"a/b", "c"}}));
}

TEST(Dimension, CopyHasAndValues) {
  Dimension d{"service", {"ecs", "oss"}};
  EXPECT_TRUE(d.HasValue("oss"));
  EXPECT_FALSE(d.HasValue("rds"));
  EXPECT_EQ(d.ValueToInterfaceSlice(), (std::vector<std::string>{"ecs", "oss"}));
  Dimension empty{"region", {}};
  Dimension c = empty.Copy();
  EXPECT_EQ(common::ToJson(c), R"({"key":"region","values":[]})");
  EXPECT_EQ(common::ToJson(d), R"({"key":"service","values":["ecs","oss"]})");
}

TEST(Field, TranslateNameAndUnit) {
  Field f{"Usage", 3.5, "month"};
  f.Translate("zh");
  EXPECT_EQ(f, (Field{"用量", 3.5, "月份"}));
  Field g{"Usage", 1, "GB"};
  g.Translate("en");
  EXPECT_EQ(g, (Field{"Usage", 1, "GB"}));
  EXPECT_EQ(common::ToJson(g), R"({"name":"Usage","value":1,"unit":"GB"})");
}

}  // namespace
}  // namespace nurv::base
