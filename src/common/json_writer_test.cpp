#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv::common {
namespace {

TEST(JsonWriter, EscapesLikeGo) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"<a href='x'>&</a>", "\"\\u003ca href='x'\\u003e\\u0026\\u003c/a\\u003e\""},
      {"line\nfeed\ttab\rcr", "\"line\\nfeed\\ttab\\rcr\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"\b\f", "\"\\b\\f\""},
      {"\xe2\x80\xa8 \xe2\x80\xa9", "\"\\u2028 \\u2029\""},
      {"中文", "\"中文\""},
      {"bad\xff", "\"bad\\ufffd\""},
      {"\xc3", "\"\\ufffd\""},            // truncated sequence
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // surrogate half
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji kept
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.in), c.want) << c.in;
}

TEST(JsonWriter, DoublesInShortestForm) {
  struct Case {
    double in;
    const char* want;
  };
  const Case cases[] = {
      {100, "100"},          {12.5, "12.5"},        {0.1, "0.1"},         {1e21, "1e+21"},
      {1e20, "100000000000000000000"}, {1e-7, "1e-7"}, {0.000001, "0.000001"}, {-3.25, "-3.25"},
      {0, "0"},              {123456.789, "123456.789"}, {1.5e-10, "1.5e-10"}, {2.5e300, "2.5e+300"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.in), c.want) << c.in;
  EXPECT_EQ(FormatDouble(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(FormatDouble(INFINITY), "null");
}

TEST(JsonWriter, NestingAndCommas) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("code");
  w.Int(0);
  w.Key("data");
  w.BeginArray();
  w.Int(1);
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.Null();
  w.EndArray();
  w.Key("error");
  w.Raw("{}");
  w.Key("ok");
  w.Bool(true);
  w.Key("u");
  w.Uint(18446744073709551615ull);
  w.EndObject();
  EXPECT_EQ(out, R"({"code":0,"data":[1,{},[],null],"error":{},"ok":true,"u":18446744073709551615})");
}

}  // namespace
}  // namespace nurv::common
