#include "common/record_yaml.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::common {
namespace {

struct Inner {
  std::string Name;
  bool On = false;
  static void Describe(RecordBuilder<Inner>& b) {
    NURV_FIELD(b, Name, "name");
    NURV_FIELD(b, On, "on");
  }
};

struct Doc {
  int64_t Index = 0;
  double Price = 0;
  std::string Label;
  std::vector<Inner> Items;  // "items" in JSON, "itemList" in YAML
  std::map<std::string, std::string> Links;
  std::optional<std::vector<std::string>> Maybe;
  static void Describe(RecordBuilder<Doc>& b) {
    NURV_FIELD(b, Index, "index");
    NURV_FIELD(b, Price, "price");
    NURV_FIELD(b, Label, "label");
    NURV_FIELD(b, Items, "items").Yaml("itemList");
    NURV_FIELD(b, Links, "links").OmitEmpty();
    NURV_FIELD(b, Maybe, "maybe");
  }
};

TEST(RecordYaml, ReadsThroughTheDeclarationWithYamlKeys) {
  auto d = FromYaml<Doc>(R"(
index: 7
price: 1.5
label: 7.00
unknown: {a: 1}
itemList:
  - name: "true"
    on: true
  - name: plain
links:
  CHN: https://a.example
)");
  ASSERT_TRUE(d) << d.error().Text();
  EXPECT_EQ(d->Index, 7);
  EXPECT_EQ(d->Price, 1.5);
  EXPECT_FALSE(d->Label.empty());  // a number read into text keeps a text form
  ASSERT_EQ(d->Items.size(), 2u);
  EXPECT_EQ(d->Items[0].Name, "true");
  EXPECT_TRUE(d->Items[0].On);
  EXPECT_EQ(d->Items[1].Name, "plain");
  EXPECT_EQ(d->Links.at("CHN"), "https://a.example");
  EXPECT_FALSE(d->Maybe.has_value());
  // The JSON key is not the YAML key of a field that declares its own.
  EXPECT_EQ(ToJson(*d),
            R"({"index":7,"price":1.5,"label":"7.0","items":[{"name":"true","on":true},{"name":"plain","on":false}],)"
            R"("links":{"CHN":"https://a.example"},"maybe":null})");
  auto by_json_key = FromYaml<Doc>("items: [{name: x}]");
  ASSERT_TRUE(by_json_key);
  EXPECT_TRUE(by_json_key->Items.empty());
}

TEST(RecordYaml, ErrorsAreReported) {
  EXPECT_FALSE(FromYaml<Doc>("index: [1, 2]"));
  EXPECT_FALSE(FromYaml<Doc>("index: 1\n  bad: : indent"));
  // JSON reading is untouched after a YAML read.
  auto j = FromJson<Doc>(R"({"itemList":[{"name":"a"}],"items":[{"name":"b"}]})");
  ASSERT_TRUE(j);
  ASSERT_EQ(j->Items.size(), 1u);
  EXPECT_EQ(j->Items[0].Name, "b");
}

}  // namespace
}  // namespace nurv::common
