// Query: the conditions, grouping, order and window of a read, update or
// delete through a Session (db.h).
//
//   Query q;
//   q.Eq("user_id", uid).In("timestamp", months).Order("\"created_at\" DESC").Limit(20);
//   q.Where("cost > ? OR name ILIKE ?", 0.5, pattern);
//
// Conditions are joined with AND in the order given; every value is bound.
// Order and Where texts are string literals of the program (SqlLiteral);
// columns are Column values, so request text cannot reach them (request-chosen
// columns go through a fixed map first, see scope.h).
//
// A Query is a plain value: build it on one thread, copy it freely.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/sql.h"

namespace nurv::base {

// One entry of a condition list (what ClauseBuilder builds): a condition, or
// a grouping on columns of the queried table.
struct Clause {
  enum class Kind { kWhere, kGroupBy };
  Kind kind = Kind::kWhere;
  Sql condition;                     // kWhere
  std::vector<std::string> columns;  // kGroupBy: column names, qualified when rendered
};

class Query;
// A reusable narrowing of a query (paging, search, filters).
using QueryScope = std::function<void(Query&)>;

class Query {
 public:
  Query() = default;

  Query& Where(Sql condition) {
    if (!condition.empty()) where_.push_back(std::move(condition));
    return *this;
  }
  template <class... A>
  Query& Where(SqlLiteral text, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      return Where(Sql(text));
    } else {
      return Where(Sql(text, args...));
    }
  }
  // "column" = value.
  template <class V>
  Query& Eq(const Column& column, const V& value) {
    return Where(base::Eq(column, value));
  }
  // "column" = ANY(values): one bound array; an empty list matches no row.
  template <class V>
  Query& In(const Column& column, const std::vector<V>& values) {
    return Where(base::In(column, values));
  }
  // The clauses of a ClauseBuilder, in their order.
  Query& Where(const std::vector<Clause>& clauses);
  Query& GroupBy(std::vector<std::string> columns);

  // ORDER BY terms (several calls are joined with ", ").
  Query& Order(SqlLiteral order) { return Order(Sql(order)); }
  Query& Order(const Sql& order);
  // ORDER BY one column.
  Query& Order(const Column& column, bool desc);
  Query& Limit(int64_t n) {
    limit_ = n;
    return *this;
  }
  Query& Offset(int64_t n) {
    offset_ = n;
    return *this;
  }
  // Columns to read (default: every column of the record).
  Query& Select(std::vector<Column> columns) {
    select_ = std::move(columns);
    return *this;
  }
  // Reads another table with the same columns (the record's by default).
  Query& Table(std::string table) {
    table_ = std::move(table);
    return *this;
  }
  // Include softly deleted rows (and delete for good).
  Query& Unscoped() {
    unscoped_ = true;
    return *this;
  }
  // Allows an update or delete without conditions, which is refused otherwise.
  Query& AllRows() {
    all_rows_ = true;
    return *this;
  }
  // Locks the rows read for the rest of the transaction (FOR UPDATE).
  Query& Lock() {
    lock_ = true;
    return *this;
  }
  // The read expects a row: finding none is reported to the statement log
  // as the record-not-found error (what First answers).
  Query& ExpectRow() {
    expect_row_ = true;
    return *this;
  }
  Query& Apply(const QueryScope& scope) {
    if (scope) scope(*this);
    return *this;
  }

  const std::vector<Sql>& conditions() const { return where_; }
  const std::vector<std::string>& group_by() const { return group_by_; }
  const Sql& order() const { return order_; }
  int64_t limit() const { return limit_; }
  int64_t offset() const { return offset_; }
  const std::vector<Column>& select() const { return select_; }
  const std::string& table() const { return table_; }
  bool unscoped() const { return unscoped_; }
  bool all_rows() const { return all_rows_; }
  bool expect_row() const { return expect_row_; }
  bool lock() const { return lock_; }

 private:
  std::vector<Sql> where_;
  std::vector<std::string> group_by_;
  Sql order_;
  int64_t limit_ = -1;
  int64_t offset_ = -1;
  std::vector<Column> select_;
  std::string table_;
  bool unscoped_ = false;
  bool all_rows_ = false;
  bool expect_row_ = false;
  bool lock_ = false;
};

}  // namespace nurv::base
