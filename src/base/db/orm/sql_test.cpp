#include "base/db/orm/sql.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "base/db/orm/db.h"

namespace nurv::base {
namespace {

// Statement text comes only from literals; identifiers only as Column values.
static_assert(std::is_convertible_v<const char (&)[9], SqlText>);
static_assert(!std::is_convertible_v<std::string, SqlText>);
static_assert(!std::is_convertible_v<std::string_view, SqlText>);
static_assert(!std::is_convertible_v<const char*, SqlText>);
static_assert(!std::is_constructible_v<Sql, std::string>);
static_assert(!std::is_constructible_v<Sql, const char*>);
static_assert(!std::is_convertible_v<std::string, Column>);
static_assert(!std::is_convertible_v<std::string_view, Column>);
static_assert(!std::is_constructible_v<Query, std::string>);

struct Described {
  std::string AccountID;
  static void Describe(common::RecordBuilder<Described>& b) {
    b.Table("reporting.accounts");
    NURV_FIELD(b, AccountID, "accountId");
  }
};

TEST(Sql, ColumnsComeFromTheProgram) {
  const auto& d = common::DescOf<Described>();
  EXPECT_EQ(Column::Of(d.fields[0]).Quoted(), "\"account_id\"");
  EXPECT_EQ(Column::TableOf(d).Quoted(), "\"reporting\".\"accounts\"");
  Sql s("SELECT 1 FROM ");
  s.Ident(Column::TableOf(d)).Add(" WHERE ").Add(Eq("user_id", "u'1"));
  EXPECT_EQ(s.text(), R"(SELECT 1 FROM "reporting"."accounts" WHERE "user_id" = ?)");
  ASSERT_EQ(s.args().size(), 1u);
  EXPECT_EQ(s.args()[0].text, "u'1");
  // Request names reach SQL only through a fixed list.
  const AllowedColumn allowed[] = {{"region", "region_code"}, {"account", "account_id"}};
  ASSERT_TRUE(LookupColumn("region", allowed));
  EXPECT_EQ(LookupColumn("region", allowed)->Quoted(), "\"region_code\"");
  EXPECT_FALSE(LookupColumn("cost; DROP TABLE x", allowed));
  Query q;
  q.Order("region_code", true).Order(Sql("\"id\""));
  EXPECT_EQ(q.order().text(), R"("region_code" DESC, "id")");
}

TEST(Sql, QuotesIdentifiers) {
  EXPECT_EQ(QuoteIdent("desc"), "\"desc\"");
  EXPECT_EQ(QuoteIdent("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteIdent("reporting.costs"), "\"reporting\".\"costs\"");
}

TEST(Sql, NumbersPlaceholdersOutsideQuotes) {
  std::string out;
  int next = 3;
  EXPECT_EQ(NumberPlaceholders("a = ? AND b = '?' AND \"c?\" = ? AND d ?? e", out, next), 2u);
  EXPECT_EQ(out, "a = $3 AND b = '?' AND \"c?\" = $4 AND d ? e");
  EXPECT_EQ(next, 5);
}

TEST(Sql, BindsListsAsOneArray) {
  Sql s = In("timestamp", std::vector<std::string>{"2024-01", "a\"b", "c,d"});
  EXPECT_EQ(s.text(), "\"timestamp\" = ANY(?)");
  ASSERT_EQ(s.args().size(), 1u);
  EXPECT_EQ(s.args()[0].text, R"({"2024-01","a\"b","c,d"})");
  Sql empty = In("timestamp", std::vector<std::string>{});
  EXPECT_EQ(empty.args()[0].text, "{}");
}

TEST(Sql, ArgForms) {
  EXPECT_EQ(Arg(true).text, "true");
  EXPECT_EQ(Arg(int64_t{-5}).text, "-5");
  EXPECT_EQ(Arg(12.5).text, "12.5");
  EXPECT_TRUE(Arg(std::optional<int>()).null);
  EXPECT_TRUE(Arg(nullptr).null);
  EXPECT_EQ(Arg(std::optional<std::string>("x")).text, "x");
}

TEST(Sql, NormalizesTypeNames) {
  struct Case {
    const char* declared;
    const char* catalogue;
  };
  const Case same[] = {
      {"varchar(20)", "character varying(20)"},
      {"decimal", "numeric"},
      {"decimal(5,2)", "numeric(5,2)"},
      {"numeric(5)", "numeric(5,0)"},
      {"timestamptz", "timestamp with time zone"},
      {"timestamp", "timestamp without time zone"},
      {"bigserial", "bigint"},
      {"int", "integer"},
      {"bool", "boolean"},
      {"float8", "double precision"},
      {"TEXT", "text"},
      {"text[]", "text[]"},
      {"timestamptz(3)", "timestamp(3) with time zone"},
      {"char", "character(1)"},
      {"jsonb", "jsonb"},
  };
  for (const auto& c : same) {
    EXPECT_EQ(NormalizeSqlType(c.declared), NormalizeSqlType(c.catalogue)) << c.declared;
  }
  EXPECT_NE(NormalizeSqlType("varchar(20)"), NormalizeSqlType("character varying(50)"));
  EXPECT_NE(NormalizeSqlType("json"), NormalizeSqlType("jsonb"));
  EXPECT_NE(NormalizeSqlType("text"), NormalizeSqlType("bigint"));
}

}  // namespace
}  // namespace nurv::base
