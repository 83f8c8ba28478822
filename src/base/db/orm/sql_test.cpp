#include "base/db/orm/sql.h"

#include <gtest/gtest.h>

#include "base/db/orm/db.h"

namespace nurv::base {
namespace {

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
