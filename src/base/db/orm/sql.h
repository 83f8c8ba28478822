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
// Statement text reaches the database only from the program itself: SqlText
// and SqlLiteral are made only from string literals (checked at compile time),
// identifiers only as Column values (a literal, a column or table of a record
// description, or an entry of a fixed allow-list), quoted. Request text can
// only ever be a bound value.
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

// SQL text written in the program. Only a string literal (or a constexpr
// character array) converts to it: the check runs at compile time.
class SqlLiteral {
 public:
  template <size_t N>
  consteval SqlLiteral(const char (&text)[N]) : text_(text, N - 1) {  // NOLINT: implicit on purpose
    for (size_t i = 0; i + 1 < N; ++i) {
      if (text[i] == '\0') throw "SQL text with an embedded NUL";
    }
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// A column or table name, written into statement text quoted. Made from a
// literal of the program, from a record description, or by looking up a
// requested name in a fixed allow-list; never from other text.
class Column {
 public:
  // No column (an empty name).
  constexpr Column() = default;
  template <size_t N>
  consteval Column(const char (&name)[N]) : name_(name, N - 1) {}  // NOLINT: implicit on purpose
  // A column of a record description (descriptions live as long as the program).
  static Column Of(const common::FieldDesc& f) { return Column(f.column); }
  // The table of a record description.
  static Column TableOf(const common::RecordDesc& d) { return Column(d.table); }

  std::string_view name() const { return name_; }
  bool empty() const { return name_.empty(); }
  // "name", or "schema"."table" for a dotted name.
  std::string Quoted() const { return QuoteIdent(name_); }

 private:
  explicit Column(std::string_view name) : name_(name) {}
  std::string_view name_;
};

// One entry of a fixed allow-list: the name a request may use, and the column
// it stands for.
struct AllowedColumn {
  std::string_view key;
  Column column;
};
// The column a requested name stands for; nullopt when the list lacks it.
std::optional<Column> LookupColumn(std::string_view requested, std::span<const AllowedColumn> allowed);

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

class Sql;
namespace orm_internal {
// Statement text that this package composed from literals and the quoted
// identifiers of record descriptions (migrations, inserts, reads); declared in
// db_internal.h only.
Sql Text(std::string text);
}  // namespace orm_internal

// A piece of SQL text with '?' placeholders and the values that fill them.
class Sql {
 public:
  Sql() = default;
  // Text without values.
  explicit Sql(SqlLiteral text) : text_(text.text()) {}
  template <class... A>
    requires(sizeof...(A) > 0)
  explicit Sql(SqlLiteral text, const A&... args) : text_(text.text()) {
    args_.reserve(sizeof...(A));
    (args_.push_back(Arg(args)), ...);
  }

  const std::string& text() const { return text_; }
  const std::vector<SqlValue>& args() const { return args_; }
  bool empty() const { return text_.empty(); }

  // Appends text (no values).
  Sql& Add(SqlLiteral text) {
    text_ += text.text();
    return *this;
  }
  // Appends a quoted identifier.
  Sql& Ident(const Column& c) {
    text_ += c.Quoted();
    return *this;
  }
  // Appends, quoted, a name the deployment's configuration gives (a
  // database, schema or role to create); never request text.
  Sql& ConfiguredIdent(std::string_view name) {
    text_ += QuoteIdent(name);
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
  friend Sql orm_internal::Text(std::string text);
  struct Composed {};
  Sql(Composed, std::string text) : text_(std::move(text)) {}

  std::string text_;
  std::vector<SqlValue> args_;
};

// Conditions on one column, quoted.
template <class T>
Sql Eq(const Column& column, const T& value) {
  Sql s;
  s.Ident(column).Add(" = ").BindValue(value);
  return s;
}
// "column" = ANY(?) with the values as one array: an empty list matches nothing.
template <class T>
Sql In(const Column& column, const std::vector<T>& values) {
  Sql s;
  s.Ident(column).Add(" = ANY(").BindValue(values).Add(")");
  return s;
}
// Conditions joined with AND, each in parentheses; empty when there are none.
Sql And(std::span<const Sql> conditions);

// Replaces the '?' placeholders of text with $next, $next+1, …; *next is
// advanced past the last one used. Returns the number of placeholders.
size_t NumberPlaceholders(std::string_view text, std::string& out, int& next);

// Statement text passed to the handle's run functions; remembers where in the
// program the statement was written, for the statement log.
// Only a string literal converts to it (see SqlLiteral).
struct SqlText {
  SqlLiteral text;
  std::source_location where;
  template <size_t N>
  consteval SqlText(const char (&t)[N], std::source_location w = std::source_location::current())  // NOLINT
      : text(t), where(w) {}
};

}  // namespace nurv::base
