#include "base/db/orm/query.h"

namespace nurv::base {

Query& Query::Where(const std::vector<Clause>& clauses) {
  for (const auto& c : clauses) {
    if (c.kind == Clause::Kind::kWhere) {
      Where(c.condition);
    } else {
      GroupBy(c.columns);
    }
  }
  return *this;
}

Query& Query::GroupBy(std::vector<std::string> columns) {
  for (auto& c : columns) {
    if (!c.empty()) group_by_.push_back(std::move(c));
  }
  return *this;
}

Query& Query::Order(const Sql& order) {
  if (order.empty()) return *this;
  if (!order_.empty()) order_.Add(", ");
  order_.Add(order);
  return *this;
}

Query& Query::Order(const Column& column, bool desc) {
  Sql s;
  s.Ident(column).Add(desc ? SqlLiteral(" DESC") : SqlLiteral(" ASC"));
  return Order(s);
}

}  // namespace nurv::base
