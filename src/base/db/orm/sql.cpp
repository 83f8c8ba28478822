#include "base/db/orm/sql.h"

#include <fmt/format.h>

namespace nurv::base {

std::string QuoteIdentPart(std::string_view part) {
  std::string out;
  out.reserve(part.size() + 2);
  out += '"';
  for (char c : part) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string QuoteIdent(std::string_view name) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    if (!out.empty()) out += '.';
    out += QuoteIdentPart(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

std::string ArrayLiteral(std::span<const SqlValue> elements) {
  std::string out = "{";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ',';
    if (elements[i].null) {
      out += "NULL";
      continue;
    }
    out += '"';
    for (char c : elements[i].text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += '}';
  return out;
}

std::optional<Column> LookupColumn(std::string_view requested, std::span<const AllowedColumn> allowed) {
  for (const auto& a : allowed) {
    if (a.key == requested) return a.column;
  }
  return std::nullopt;
}

namespace orm_internal {
Sql Text(std::string text) { return Sql(Sql::Composed{}, std::move(text)); }
}  // namespace orm_internal

Sql And(std::span<const Sql> conditions) {
  Sql out;
  bool first = true;
  for (const auto& c : conditions) {
    if (c.empty()) continue;
    if (!first) out.Add(" AND ");
    first = false;
    out.Add("(").Add(c).Add(")");
  }
  return out;
}

size_t NumberPlaceholders(std::string_view text, std::string& out, int& next) {
  size_t count = 0;
  out.reserve(out.size() + text.size() + 8);
  char quote = 0;  // the quote we are inside of, or 0
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote re-enters on the next char
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (c == '?') {
      if (i + 1 < text.size() && text[i + 1] == '?') {
        out += '?';
        ++i;
        continue;
      }
      fmt::format_to(std::back_inserter(out), "${}", next++);
      ++count;
      continue;
    }
    out += c;
  }
  return count;
}

}  // namespace nurv::base
