// DbScope: the paging, sorting, search and column filters that list requests
// carry under "scope", and what turns them into parts of a query.
//
// Nothing a client sends becomes SQL text: page numbers become integers,
// the search text and filter values are bound parameters, the sort column
// only switches the direction of the caller's own ordering column, and
// filter ids reach SQL only through the caller's fixed map of columns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/query.h"
#include "common/record.h"

namespace nurv::base {

struct DbPaginator {
  int64_t PageSize = 0;
  int64_t Page = 0;  // the first page is 1
  static void Describe(common::RecordBuilder<DbPaginator>& b);

  // Page size 10 when not positive (no upper bound); page 1 when not positive.
  int64_t Limit() const;
  int64_t Offset() const;
  // Adds OFFSET and LIMIT of the page.
  QueryScope ToScope() const;
  // " offset %d limit %d", for statements written by hand.
  std::string ToScopeSql() const;
};

struct DbSort {
  std::string Column;  // the column as the client names it
  bool Desc = false;
  static void Describe(common::RecordBuilder<DbSort>& b);
  // "desc" unless a column is named and Desc is false.
  std::string Order() const;
};

struct DbGlobalFilter {
  std::string Query;  // search text for resource names
  static void Describe(common::RecordBuilder<DbGlobalFilter>& b);
};

struct DbColumnFilter {
  std::string Id;                  // the column as the client names it
  std::vector<std::string> Value;  // accepted values
  static void Describe(common::RecordBuilder<DbColumnFilter>& b);
  // The values for an IN ( … ) list: "?,?,…" with the values bound. An empty
  // list gives "NULL", so "IN (NULL)" matches no row instead of being a
  // syntax error.
  Sql ToValueSql() const;
};

struct DbScope {
  std::optional<DbPaginator> Paginator;
  std::optional<DbSort> Sort;
  std::optional<DbGlobalFilter> GlobalFilter;
  std::string ColumnFilters;  // a JSON list of DbColumnFilter, sent as one string
  static void Describe(common::RecordBuilder<DbScope>& b);

  // Parsed ColumnFilters; text that is not a JSON list, or elements that are
  // not filters, contribute nothing (no error).
  std::vector<DbColumnFilter> ToDbColumnFilter() const;
};

// Narrows to rows whose "nrn" contains the scope's search text (trimmed),
// case-insensitively and literally (% and _ match only themselves). No
// condition when there is no text. scope may be null.
QueryScope NrnSearch(const DbScope* scope);
// The LIKE pattern NrnSearch binds: "%" + escaped text + "%".
std::string NrnSearchPattern(std::string_view text);

// ORDER BY text for the caller's amount column (a fixed column or expression,
// never client text): ascending with amounts below 0.005 in magnitude last
// when the scope asks for an ascending sort on any column, else descending.
Sql AmountOrder(const DbScope* scope, SqlLiteral column);

// One condition per column filter whose id (in lower case) the caller's map
// knows: the mapped column or expression (program text: Sql("region_code"))
// = ANY(the values, one bound array). Filters with unknown ids are left out;
// an empty value list matches nothing.
std::vector<Sql> ColumnFilterConditions(const DbScope& scope, const std::map<std::string, Sql>& columns);

}  // namespace nurv::base
