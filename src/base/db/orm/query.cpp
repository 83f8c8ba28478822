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

Query& Query::Order(std::string_view order) {
  if (order.empty()) return *this;
  if (!order_.empty()) order_ += ", ";
  order_ += order;
  return *this;
}

}  // namespace nurv::base
