#include "common/record.h"

#include <gtest/gtest.h>

#include <cmath>

#include "error/nerr.h"

namespace nurv::common {
namespace {

struct Inner {
  double Payment = 0;
  std::string Currency;
  static void Describe(RecordBuilder<Inner>& b) {
    NURV_FIELD(b, Payment, "payment");
    NURV_FIELD(b, Currency, "currency").OmitEmpty();
  }
};

struct Outer {
  std::string ID;
  Inner Bill;  // embedded: its fields sit in Outer's object
  int64_t Count = 0;
  std::vector<std::string> Tags;
  std::vector<int> Nulls;
  std::optional<std::vector<int>> MaybeList;
  std::map<std::string, double> ByRegion;
  std::optional<Inner> Child;
  std::string Secret;
  int64_t Quoted = 0;
  bool Flag = false;
  RawJson Extra;
  Time At{};
  static void Describe(RecordBuilder<Outer>& b) {
    NURV_FIELD(b, ID, "id").PrimaryKey();
    NURV_EMBED(b, Bill);
    NURV_FIELD(b, Count, "count").OmitEmpty();
    NURV_FIELD(b, Tags, "tags");
    NURV_FIELD(b, Nulls, "nulls").NullIfEmpty();
    NURV_FIELD(b, MaybeList, "maybe");
    NURV_FIELD(b, ByRegion, "byRegion").OmitEmpty();
    NURV_FIELD(b, Child, "child").OmitEmpty();
    NURV_FIELD(b, Secret, "secret").NoJson();
    NURV_FIELD(b, Quoted, "quoted").String();
    NURV_FIELD(b, Flag, "flag").OmitEmpty();
    NURV_FIELD(b, Extra, "extra").OmitEmpty();
    NURV_FIELD(b, At, "at");
    b.Table("outers");
  }
};

TEST(Record, EncodesInDeclarationOrderWithOmission) {
  Outer o;
  o.ID = "x1";
  o.Bill.Payment = 12.5;
  o.Tags = {};
  o.Secret = "hidden";
  o.Quoted = 42;
  EXPECT_EQ(ToJson(o),
            R"({"id":"x1","payment":12.5,"tags":[],"nulls":null,"maybe":null,"quoted":"42","at":"0001-01-01T00:00:00Z"})");

  o.Count = 3;
  o.Bill.Currency = "CNY";
  o.MaybeList = std::vector<int>{};
  o.ByRegion = {{"b", 2}, {"a", 1}};
  o.Child = Inner{1, ""};
  o.Flag = true;
  o.Extra.text = R"({"k":[1,2]})";
  o.Nulls = {7};
  EXPECT_EQ(ToJson(o),
            R"({"id":"x1","payment":12.5,"currency":"CNY","count":3,"tags":[],"nulls":[7],"maybe":[],)"
            R"("byRegion":{"a":1,"b":2},"child":{"payment":1},"quoted":"42","flag":true,)"
            R"("extra":{"k":[1,2]},"at":"0001-01-01T00:00:00Z"})");
}

TEST(Record, DecodesRoundTripAndGoRules) {
  auto o = FromJson<Outer>(
      R"({"ID":"a","payment":3,"currency":"USD","count":2,"tags":["x","y"],"maybe":[1],)"
      R"("byRegion":{"r":1.5},"child":{"payment":2},"secret":"ignored","quoted":"7","flag":true,)"
      R"("extra":{"z":null},"at":"2024-03-01T08:00:00+08:00","unknown":{"deep":[1]}})");
  ASSERT_TRUE(o.has_value()) << o.error().Text();
  EXPECT_EQ(o->ID, "a");  // keys also match ignoring case
  EXPECT_EQ(o->Bill.Payment, 3);
  EXPECT_EQ(o->Bill.Currency, "USD");
  EXPECT_EQ(o->Tags, (std::vector<std::string>{"x", "y"}));
  ASSERT_TRUE(o->MaybeList.has_value());
  EXPECT_EQ(o->Secret, "");
  EXPECT_EQ(o->Quoted, 7);
  EXPECT_EQ(o->Extra.text, R"({"z":null})");
  EXPECT_EQ(FormatTime(o->At), "2024-03-01T00:00:00Z");
  ASSERT_TRUE(o->Child.has_value());
  EXPECT_EQ(o->Child->Payment, 2);

  auto again = FromJson<Outer>(ToJson(*o));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(ToJson(*again), ToJson(*o));
}

TEST(Record, NullLeavesScalarsAndClearsLists) {
  Outer o;
  o.ID = "keep";
  o.Tags = {"t"};
  o.MaybeList = std::vector<int>{1};
  auto doc = JsonDoc::Parse(R"({"id":null,"tags":null,"maybe":null})");
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(ReadJson(doc->root(), o).has_value());
  EXPECT_EQ(o.ID, "keep");
  EXPECT_TRUE(o.Tags.empty());
  EXPECT_FALSE(o.MaybeList.has_value());
}

TEST(Record, TypeErrorsNameTheField) {
  const char* bad[] = {
      R"({"payment":"12"})", R"({"count":1.5})", R"({"tags":"x"})", R"({"id":3})", R"([1])",
      R"({"at":"yesterday"})", R"({"flag":1})", "{not json",
      // Too large for the list's int: refused, not wrapped to 1.
      R"({"maybe":[4294967297]})",
  };
  for (const char* text : bad) {
    auto o = FromJson<Outer>(text);
    EXPECT_FALSE(o.has_value()) << text;
  }
  auto o = FromJson<Outer>(R"({"payment":"12"})");
  EXPECT_NE(o.error().Text().find("\"payment\""), std::string::npos) << o.error().Text();
}

TEST(Record, ColumnsAndTableSide) {
  const auto& d = DescOf<Outer>();
  EXPECT_EQ(d.table, "outers");
  EXPECT_EQ(d.FindName("ID")->column, "id");
  EXPECT_EQ(d.FindName("ByRegion")->column, "by_region");
  EXPECT_EQ(d.FindName("ByRegion")->sql_type, "jsonb");
  EXPECT_EQ(d.FindName("Payment")->sql_type, "double precision");
  EXPECT_EQ(d.FindName("Count")->sql_type, "bigint");
  EXPECT_EQ(d.FindName("At")->sql_type, "timestamptz");
  EXPECT_EQ(d.PrimaryKey().size(), 1u);

  Outer o;
  o.Bill.Payment = 9.75;
  SqlValue v;
  const auto* pay = d.FindName("Payment");
  pay->codec->to_sql(pay->Get(&o), v);
  EXPECT_EQ(v.text, "9.75");
  ASSERT_TRUE(pay->codec->from_sql("1.25", 4, pay->Get(&o)).has_value());
  EXPECT_EQ(o.Bill.Payment, 1.25);
  o.Bill.Payment = std::nan("");
  pay->codec->to_sql(pay->Get(&o), v);
  EXPECT_EQ(v.text, "NaN");
  o.Bill.Payment = -INFINITY;
  pay->codec->to_sql(pay->Get(&o), v);
  EXPECT_EQ(v.text, "-Infinity");
  ASSERT_TRUE(pay->codec->from_sql("-Infinity", 9, pay->Get(&o)).has_value());
  EXPECT_TRUE(std::isinf(o.Bill.Payment));
  const auto* maybe = d.FindName("MaybeList");
  SqlValue nv;
  maybe->codec->to_sql(maybe->Get(&o), nv);
  EXPECT_TRUE(nv.null);
}

TEST(Record, ColumnNamesFollowOrmRule) {
  struct Case {
    const char* field;
    const char* column;
  };
  const Case cases[] = {
      {"AccountID", "account_id"}, {"CreatedAt", "created_at"}, {"ID", "id"},
      {"HTTPServer", "http_server"}, {"UserID", "user_id"}, {"BillAPI", "bill_api"},
      {"Od", "od"}, {"PaymentAvg", "payment_avg"}, {"Name2", "name2"}, {"VTagKey", "v_tag_key"},
      {"ABill", "a_bill"}, {"URLPath", "url_path"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColumnName(c.field), c.column) << c.field;
}

TEST(Record, ErrorJson) {
  EXPECT_EQ(ToJson(nerr::BadUser()), R"({"message":"User not found"})");
  EXPECT_EQ(ToJson(Error{}), "{}");
}

TEST(Record, TimesParseAndFormat) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"2024-02-29T23:59:59.5Z", "2024-02-29T23:59:59.5Z"},
      {"2024-03-01 08:00:00+08", "2024-03-01T00:00:00Z"},
      {"2024-03-01 05:30:00.123456+05:30", "2024-03-01T00:00:00.123456Z"},
      {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59Z"},
      {"2024-01-02", "2024-01-02T00:00:00Z"},
      // PostgreSQL's text of the zero time under Asia/Shanghai (local mean time).
      {"0001-01-01 08:05:43+08:05:43", "0001-01-01T00:00:00Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"2024-03-01 00:00:00-00:30:15", "2024-03-01T00:30:15Z"},
      // West of UTC the zero time falls in 1 BC.
      {"0001-12-31 20:29:08-03:30:52 BC", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = ParseTime(c.in);
    ASSERT_TRUE(t.has_value()) << c.in;
    EXPECT_EQ(FormatTime(*t), c.out) << c.in;
  }
  EXPECT_FALSE(ParseTime("2024-13-01").has_value());
  EXPECT_FALSE(ParseTime("2024-01-01X").has_value());
  EXPECT_FALSE(ParseTime("2024-01-01 00:00:00+08:60").has_value());
  EXPECT_FALSE(ParseTime("2024-01-01 00:00:00+08:00:6").has_value());
}

TEST(Record, DescriptionsNameTheirType) {
  EXPECT_EQ(DescOf<Outer>().type_name, "Outer");
  EXPECT_EQ(DescOf<Inner>().type_name, "Inner");
}

TEST(Record, TheDefaultTimeIsTheZeroTime) {
  Time t;
  EXPECT_TRUE(t.IsZero());
  EXPECT_EQ(FormatTime(t), "0001-01-01T00:00:00Z");
  EXPECT_EQ(FormatTime(Time{}), "0001-01-01T00:00:00Z");
  Outer rec;  // a record's time member, value-initialised
  EXPECT_TRUE(rec.At.IsZero());
  Time later = t + std::chrono::hours(24);
  EXPECT_EQ(FormatTime(later), "0001-01-02T00:00:00Z");
  EXPECT_FALSE(later.IsZero());
  Time from_seconds = std::chrono::sys_seconds(std::chrono::seconds(0));
  EXPECT_EQ(FormatTime(from_seconds), "1970-01-01T00:00:00Z");
}

}  // namespace
}  // namespace nurv::common
