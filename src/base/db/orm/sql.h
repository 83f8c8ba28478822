// SQL text with bound values.
//
// Every value that reaches the database travels as a bound parameter in its
// PostgreSQL text form (common::SqlValue); only identifiers that the program
// itself declares are written into statement text, and those are quoted.
//
// A fragment (Sql) holds text with '?' where a value goes, and the values in
// order. Fragments are joined freely and numbered ($1, $2, …) only when the
// statement is run, so conditions compose without counting placeholders. A
// '?' inside a quoted string or a quoted identifier is left alone; "??" stands
// for one literal '?' (write jsonb_exists() rather than the ? operator).
//
// Lists bind as ONE array parameter ("col" = ANY(?)), so a list of any length
// costs one parameter, and an empty list matches no row.
//
// Values and helpers here are plain data: safe to copy, not synchronised.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/record.h"

namespace nurv::base {

using common::SqlValue;

// "name" with embedded double quotes doubled. A dotted name ("schema.table")
// quotes each part: "schema"."table".
std::string QuoteIdent(std::string_view name);
// One identifier, dots included in the name.
std::string QuoteIdentPart(std::string_view part);

// The PostgreSQL array literal of the given element texts: {"a","b\"c",NULL}.
std::string ArrayLiteral(std::span<const SqlValue> elements);

namespace detail {
template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// The bound form of a C++ value. Strings bind as text, numbers and bools in
// their text form, times as RFC 3339, optionals as NULL when empty, vectors
// as one array (for = ANY(?)); any other type through its record codec (so
// records and maps bind as JSON).
template <class T>
SqlValue Arg(const T& v) {
  using U = std::remove_cvref_t<T>;
  SqlValue s;
  if constexpr (std::is_same_v<U, SqlValue>) {
    return v;
  } else if constexpr (std::is_same_v<U, std::nullptr_t> || std::is_same_v<U, std::nullopt_t>) {
    s.null = true;
  } else if constexpr (std::is_same_v<U, bool>) {
    s.text = v ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    s.text = std::string_view(v);
  } else if constexpr (detail::IsStdOptional<U>::value) {
    if (!v) {
      s.null = true;
    } else {
      return Arg(*v);
    }
  } else if constexpr (std::is_same_v<U, common::Time::Base>) {
    return Arg(common::Time(v));  // what time arithmetic gives back
  } else if constexpr (detail::IsStdVector<U>::value) {
    std::vector<SqlValue> elems;
    elems.reserve(v.size());
    for (const auto& e : v) elems.push_back(Arg(e));
    s.text = ArrayLiteral(elems);
  } else {
    common::Codec<U>::ToSql(v, s);
  }
  return s;
}

// A piece of SQL text with '?' placeholders and the values that fill them.
class Sql {
 public:
  Sql() = default;
  // Text without values. Explicit, so that a stray string never becomes SQL.
  explicit Sql(std::string text) : text_(std::move(text)) {}
  template <class... A>
    requires(sizeof...(A) > 0)
  explicit Sql(std::string text, const A&... args) : text_(std::move(text)) {
    args_.reserve(sizeof...(A));
    (args_.push_back(Arg(args)), ...);
  }

  const std::string& text() const { return text_; }
  const std::vector<SqlValue>& args() const { return args_; }
  bool empty() const { return text_.empty(); }

  // Appends text (no values).
  Sql& Add(std::string_view text) {
    text_ += text;
    return *this;
  }
  // Appends another fragment with its values.
  Sql& Add(const Sql& other) {
    text_ += other.text_;
    args_.insert(args_.end(), other.args_.begin(), other.args_.end());
    return *this;
  }
  // Appends one placeholder and its value.
  Sql& Bind(SqlValue v) {
    text_ += '?';
    args_.push_back(std::move(v));
    return *this;
  }
  template <class T>
  Sql& BindValue(const T& v) {
    return Bind(Arg(v));
  }

 private:
  std::string text_;
  std::vector<SqlValue> args_;
};

// Conditions on one column; the column is an identifier of the program, quoted.
template <class T>
Sql Eq(std::string_view column, const T& value) {
  Sql s;
  s.Add(QuoteIdent(column)).Add(" = ").BindValue(value);
  return s;
}
// "column" = ANY(?) with the values as one array: an empty list matches nothing.
template <class T>
Sql In(std::string_view column, const std::vector<T>& values) {
  Sql s;
  s.Add(QuoteIdent(column)).Add(" = ANY(").BindValue(values).Add(")");
  return s;
}
// Conditions joined with AND, each in parentheses; empty when there are none.
Sql And(std::span<const Sql> conditions);

// Replaces the '?' placeholders of text with $next, $next+1, …; *next is
// advanced past the last one used. Returns the number of placeholders.
size_t NumberPlaceholders(std::string_view text, std::string& out, int& next);

// Statement text passed to the handle's run functions; remembers where in the
// program the statement was written, for the statement log.
struct SqlText {
  std::string_view text;
  std::source_location where;
  SqlText(const char* t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  SqlText(std::string_view t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  SqlText(const std::string& t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
};

}  // namespace nurv::base
