#include "base/core/unit_value.h"

#include <cmath>

#include <gtest/gtest.h>

#include "common/record.h"

namespace nurv::base {
namespace {

TEST(UnitValue, DedupKeepsFirstOrderAndLastValue) {
  auto pairs = UnitValuePairDedupFromUV({{"GB", 1, {}}, {"hour", 2, {"x"}}, {"GB", 3, {}}});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], (UnitValuePair{"GB", 3, 0, 3, {}}));
  EXPECT_EQ(pairs[1], (UnitValuePair{"hour", 2, 0, 2, {}}));
  EXPECT_TRUE(UnitValuePairDedupFromUV({}).empty());
}

TEST(UnitValue, CopiesAreIndependent) {
  UnitValue v{"GB", 1, {"a"}};
  UnitValue c = v.Copy();
  c.Attr.push_back("b");
  EXPECT_EQ(v.Attr.size(), 1u);
  UnitString s{"GB", "1", {"a"}};
  EXPECT_EQ(s.Copy(), s);
}

TEST(UnitValue, JsonForms) {
  EXPECT_EQ(common::ToJson(UnitValue{"GB", 1.5, {"a"}}), R"({"unit":"GB","value":1.5,"attr":["a"]})");
  EXPECT_EQ(common::ToJson(UnitString{"GB", "1.5", {"a"}}), R"({"unit":"GB","value":"1.5","ß":["a"]})");
  EXPECT_EQ(common::ToJson(UnitValuePair{"GB", 1, 2, 3, {"hidden"}}),
            R"({"unit":"GB","curr":1,"prev":2,"est":3})");
}

TEST(ByteUnits, Readable) {
  struct Case {
    double in;
    const char* unit;
    double value;
  } cases[] = {
      {999, "bytes", 999},       {1500, "KB", 1.5},      {1e12, "TB", 1},     {123456789, "MB", 123.46},
      {5.5e9, "GB", 5.5},        {-5, "bytes", -5},      {999.999, "bytes", 999.999},
  };
  for (const auto& c : cases) {
    auto [unit, value] = bytesToReadable(c.in);
    EXPECT_EQ(unit, c.unit) << c.in;
    EXPECT_EQ(value, c.value) << c.in;
  }
  auto [unit, value] = bytesToReadable(std::nan(""));
  EXPECT_EQ(unit, "bytes");
  EXPECT_TRUE(std::isnan(value));
}

TEST(ByteUnits, ToTarget) {
  EXPECT_EQ(bytesToXX(1500, "KB"), 1.5);
  EXPECT_EQ(bytesToXX(1234567, "MB"), 1.23);
  EXPECT_EQ(bytesToXX(2e9, "GB"), 2);
  EXPECT_EQ(bytesToXX(3e12, "TB"), 3);
  EXPECT_EQ(bytesToXX(1234.5678, "kb"), 1234.5678);
}

}  // namespace
}  // namespace nurv::base
