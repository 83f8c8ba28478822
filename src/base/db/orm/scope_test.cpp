#include "base/db/orm/scope.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

TEST(DbScope, PageWindow) {
  struct Case {
    int64_t size, page, limit, offset;
  };
  const Case cases[] = {{0, 0, 10, 0},   {20, 3, 20, 40}, {10, -4, 10, 0}, {-1, 2, 10, 10}, {50, 2, 50, 50},
                       {500, 2, 500, 500},
                       // A huge page saturates rather than wrapping to a negative offset.
                       {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX}};
  for (const auto& c : cases) {
    DbPaginator p{c.size, c.page};
    EXPECT_EQ(p.Limit(), c.limit);
    EXPECT_EQ(p.Offset(), c.offset);
    Query q;
    q.Apply(p.ToScope());
    EXPECT_EQ(q.limit(), c.limit);
    EXPECT_EQ(q.offset(), c.offset);
  }
  EXPECT_EQ((DbPaginator{50, 2}).ToScopeSql(), " offset 50 limit 50");
}

TEST(DbScope, SortDirection) {
  EXPECT_EQ((DbSort{"", false}).Order(), "desc");
  EXPECT_EQ((DbSort{"cost", true}).Order(), "desc");
  EXPECT_EQ((DbSort{"cost", false}).Order(), "asc");
}

TEST(DbScope, AmountOrderNeverTakesTheClientColumn) {
  EXPECT_EQ(AmountOrder(nullptr, "sum(cost)").text(), "sum(cost) desc");
  DbScope s;
  s.Sort = DbSort{"anything; DROP TABLE x", true};
  EXPECT_EQ(AmountOrder(&s, "cost").text(), "cost desc");
  s.Sort->Desc = false;
  EXPECT_EQ(AmountOrder(&s, "cost").text(), "(abs(cost) < 0.005) asc, cost asc");
}

TEST(DbScope, NrnSearch) {
  DbScope s;
  s.GlobalFilter = DbGlobalFilter{"   "};
  Query q;
  q.Apply(NrnSearch(&s));
  q.Apply(NrnSearch(nullptr));
  EXPECT_TRUE(q.conditions().empty());
  s.GlobalFilter->Query = " a_b%c\\ ";
  q.Apply(NrnSearch(&s));
  ASSERT_EQ(q.conditions().size(), 1u);
  EXPECT_EQ(q.conditions()[0].text(), "\"nrn\" ILIKE ?");
  EXPECT_EQ(q.conditions()[0].args()[0].text, "%a\\_b\\%c\\\\%");
}

TEST(DbScope, ColumnFilters) {
  DbScope s;
  EXPECT_TRUE(s.ToDbColumnFilter().empty());
  s.ColumnFilters = "not json";
  EXPECT_TRUE(s.ToDbColumnFilter().empty());
  s.ColumnFilters = R"([{"id":"Region","value":["a'b","c,d"]},{"id":"owner","value":[]},7,{"id":"x","value":"bad"}])";
  auto filters = s.ToDbColumnFilter();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].ToValueSql().text(), "?,?");
  EXPECT_EQ(filters[0].ToValueSql().args()[0].text, "a'b");
  EXPECT_EQ(filters[1].ToValueSql().text(), "NULL");

  auto conds = ColumnFilterConditions(s, {{"region", Sql("region_code")}});
  ASSERT_EQ(conds.size(), 1u);  // "owner" is not in the map
  EXPECT_EQ(conds[0].text(), "(region_code) = ANY(?)");
  EXPECT_EQ(conds[0].args()[0].text, R"({"a'b","c,d"})");
}

}  // namespace
}  // namespace nurv::base
