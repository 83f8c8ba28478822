#include "base/db/orm/scope.h"

#include "common/round.h"
#include <fmt/format.h>

#include <cctype>
#include <cstdint>

namespace nurv::base {

void DbPaginator::Describe(common::RecordBuilder<DbPaginator>& b) {
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Page, "page");
}
void DbSort::Describe(common::RecordBuilder<DbSort>& b) {
  NURV_FIELD(b, Column, "column");
  NURV_FIELD(b, Desc, "desc");
}
void DbGlobalFilter::Describe(common::RecordBuilder<DbGlobalFilter>& b) { NURV_FIELD(b, Query, "query"); }
void DbColumnFilter::Describe(common::RecordBuilder<DbColumnFilter>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Value, "value");
}
void DbScope::Describe(common::RecordBuilder<DbScope>& b) {
  NURV_FIELD(b, Paginator, "paginator").OmitEmpty();
  NURV_FIELD(b, Sort, "sort").OmitEmpty();
  NURV_FIELD(b, GlobalFilter, "globalFilter").OmitEmpty();
  NURV_FIELD(b, ColumnFilters, "columnFilters").OmitEmpty();
}

int64_t DbPaginator::Limit() const { return PageSize > 0 ? PageSize : 10; }
// A huge page saturates instead of overflowing into a negative offset.
int64_t DbPaginator::Offset() const {
  int64_t out = 0;
  if (__builtin_mul_overflow((Page > 0 ? Page : 1) - 1, Limit(), &out)) return INT64_MAX;
  return out;
}

QueryScope DbPaginator::ToScope() const {
  int64_t limit = Limit();
  int64_t offset = Offset();
  return [limit, offset](Query& q) { q.Offset(offset).Limit(limit); };
}

std::string DbPaginator::ToScopeSql() const { return fmt::format(" offset {} limit {}", Offset(), Limit()); }

std::string DbSort::Order() const { return Column.empty() || Desc ? "desc" : "asc"; }

Sql DbColumnFilter::ToValueSql() const {
  Sql s;
  if (Value.empty()) return s.Add("NULL");
  for (size_t i = 0; i < Value.size(); ++i) {
    if (i) s.Add(",");
    s.BindValue(Value[i]);
  }
  return s;
}

std::vector<DbColumnFilter> DbScope::ToDbColumnFilter() const {
  std::vector<DbColumnFilter> out;
  if (ColumnFilters.empty()) return out;
  auto doc = common::JsonDoc::Parse(ColumnFilters);
  if (!doc || !doc->root().IsArray()) return out;
  auto root = doc->root();
  for (size_t i = 0; i < root.size(); ++i) {
    DbColumnFilter f;
    if (auto st = common::ReadJson(root.at(i), f); st && root.at(i).IsObject()) out.push_back(std::move(f));
  }
  return out;
}

std::string NrnSearchPattern(std::string_view text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

QueryScope NrnSearch(const DbScope* scope) {
  std::string text;
  if (scope != nullptr && scope->GlobalFilter) {
    text = common::TrimAsciiSpace(scope->GlobalFilter->Query);
  }
  if (text.empty()) return [](Query&) {};
  std::string pattern = NrnSearchPattern(text);
  return [pattern](Query& q) { q.Where(Sql("\"nrn\" ILIKE ?", pattern)); };
}

Sql AmountOrder(const DbScope* scope, SqlLiteral column) {
  const std::string_view c = column.text();
  if (scope != nullptr && scope->Sort && !scope->Sort->Column.empty() && !scope->Sort->Desc) {
    return orm_internal::Text(fmt::format("(abs({0}) < 0.005) asc, {0} asc", c));
  }
  return orm_internal::Text(fmt::format("{} desc", c));
}

std::vector<Sql> ColumnFilterConditions(const DbScope& scope, const std::map<std::string, Sql>& columns) {
  std::vector<Sql> out;
  for (const auto& f : scope.ToDbColumnFilter()) {
    std::string id = f.Id;
    for (auto& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = columns.find(id);
    if (it == columns.end()) continue;
    Sql s("(");
    s.Add(it->second).Add(") = ANY(").BindValue(f.Value).Add(")");
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace nurv::base
