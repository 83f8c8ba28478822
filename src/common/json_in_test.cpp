#include "common/json_in.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/decimal.h"
#include "common/record.h"

namespace nurv::common {
namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonIn, NestingIsBoundedWhileParsing) {
  // About 200 KB of brackets: refused without walking them recursively.
  auto deep = JsonDoc::Parse(Nested(100000));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().Text().find("nesting deeper than 512"), std::string::npos) << deep.error().Text();
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(JsonDoc::Parse(objects + "1" + std::string(100000, '}')));

  EXPECT_TRUE(JsonDoc::Parse(Nested(kMaxJsonDepth)));
  EXPECT_FALSE(JsonDoc::Parse(Nested(kMaxJsonDepth + 1)));

  // A raw member of a record is where the unbounded walk used to happen.
  struct WithRaw {
    RawJson Extra;
    static void Describe(RecordBuilder<WithRaw>& b) { NURV_FIELD(b, Extra, "extra"); }
  };
  auto r = FromJson<WithRaw>("{\"extra\":" + Nested(100000) + "}");
  EXPECT_FALSE(r);
}

TEST(JsonIn, RawValuesKeepTheirTextSpan) {
  struct WithRaw {
    RawJson Extra;
    int64_t N = 0;
    static void Describe(RecordBuilder<WithRaw>& b) {
      NURV_FIELD(b, Extra, "extra");
      NURV_FIELD(b, N, "n");
    }
  };
  auto r = FromJson<WithRaw>(R"({"extra" : {"b": 1.50, "a":[1,  2e0], "s":"\u00e9<"} , "n":3})");
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Extra.text, R"({"b": 1.50, "a":[1,  2e0], "s":"\u00e9<"})");
  EXPECT_EQ(r->N, 3);
  // Written back compact, with the writer's escapes; the numbers as they came.
  EXPECT_EQ(ToJson(*r), R"({"extra":{"b":1.50,"a":[1,2e0],"s":"\u00e9\u003c"},"n":3})");
  auto doc = JsonDoc::Parse(R"( { "a" : [ 1 , "x y" ] } )");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->root().Dump(), R"({"a":[1,"x y"]})");
  EXPECT_EQ(doc->root().Find("a").Text(), R"([ 1 , "x y" ])");
}

TEST(JsonIn, DecimalsAreReadFromTheirDigits) {
  struct Money {
    Decimal Amount;
    static void Describe(RecordBuilder<Money>& b) { NURV_FIELD(b, Amount, "amount"); }
  };
  struct Case {
    const char* json;
    const char* want;
  };
  const Case cases[] = {
      {"0.1", "0.1"},
      {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
      {"99999999999999999999", "99999999999999999999"},
      {"-0.30000000000000004441", "-0.30000000000000004441"},
      {"1.5e-7", "0.00000015"},
      {"2E3", "2000"},
      {"\"7.10\"", "7.1"},
  };
  for (const auto& c : cases) {
    auto m = FromJson<Money>(std::string(R"({"amount":)") + c.json + "}");
    ASSERT_TRUE(m) << c.json << ": " << m.error().Text();
    EXPECT_EQ(m->Amount.String(), c.want) << c.json;
  }
}

TEST(JsonIn, Values) {
  auto doc = JsonDoc::Parse(
      R"({"i":-5,"u":18446744073709551615,"d":2.5,"big":1e400,"t":true,"n":null,"s":"a\"\n\ud83d\ude00\u00e9","k":1,"k":2})");
  ASSERT_TRUE(doc) << doc.error().Text();
  auto root = doc->root();
  EXPECT_EQ(root.Find("i").type(), JsonIn::Type::Int);
  EXPECT_EQ(root.Find("i").GetInt(), -5);
  EXPECT_EQ(root.Find("u").type(), JsonIn::Type::Uint);
  EXPECT_EQ(root.Find("u").GetUint(), 18446744073709551615ull);
  EXPECT_EQ(root.Find("d").GetDouble(), 2.5);
  EXPECT_EQ(root.Find("big").GetDouble(), HUGE_VAL);
  EXPECT_TRUE(root.Find("t").GetBool());
  EXPECT_TRUE(root.Find("n").IsNull());
  EXPECT_EQ(root.Find("s").GetString(), "a\"\n\xF0\x9F\x98\x80\xC3\xA9");
  // A name given twice: its first place, its last value.
  EXPECT_EQ(root.Find("k").GetInt(), 2);
  EXPECT_EQ(root.size(), 8u);
  EXPECT_FALSE(root.Find("missing").valid());
}

TEST(JsonIn, RefusesWhatIsNotJson) {
  for (const char* bad : {"", " ", "01", "-", "1.", ".5", "+1", "[1,]", "{,}", "{\"a\" 1}", "{\"a\":1,}", "tru",
                          "nul", "\"abc", "\"a\x01\"", "\"\\x\"", "\"\\ud800\"", "\"\xff\"", "[1] 2", "{'a':1}",
                          "NaN", "[1 2]"}) {
    EXPECT_FALSE(JsonDoc::Parse(bad)) << bad;
  }
  for (const char* good : {"0", "-0", "1e5", "[]", "{}", " [ ] ", "\"\"", "\xEF\xBB\xBF{}"}) {
    EXPECT_TRUE(JsonDoc::Parse(good)) << good;
  }
}

}  // namespace
}  // namespace nurv::common
