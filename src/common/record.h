// Declare-once records.
//
// A record type declares its fields once, in a static Describe function; JSON
// encoding and decoding, table columns, migration, inserts and row decoding
// all derive from that one declaration:
//
//   // amount.h
//   struct Amount {
//     double Total = 0;
//     double OnDemand = 0;
//     static void Describe(nurv::common::RecordBuilder<Amount>& b);
//   };
//   // amount.cpp
//   void Amount::Describe(nurv::common::RecordBuilder<Amount>& b) {
//     NURV_FIELD(b, Total, "total");
//     NURV_FIELD(b, OnDemand, "od").OmitEmpty();
//   }
//
//   std::string text = nurv::common::ToJson(amount);
//   nurv::Result<Amount> a = nurv::common::FromJson<Amount>(text);
//
// The description is built once per type, on first use, and is immutable and
// safe to read from any thread afterwards.
//
// JSON rules (those of Go's encoding/json, which stored ids depend on): keys in
// declaration order, embedded records flattened into their parent, OmitEmpty
// leaves out false, 0, "", empty lists and maps and empty optionals (records
// are never empty), String() writes a scalar as a JSON string and reads it
// from one; decoding matches keys exactly, then ignoring case, ignores
// unknown keys and leaves a field unchanged on null (optionals and lists are
// cleared). An empty list is written as [] unless the field says NullIfEmpty();
// std::optional<std::vector<T>> keeps null and [] apart when both occur.
//
// A type gets JSON/SQL support by specialising Codec<T> (see below) next to
// the type; records get it automatically.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json_in.h"
#include "common/json_writer.h"
#include "error/error.h"

namespace nurv::common {

// The text form of one SQL parameter or column value; null for SQL NULL.
struct SqlValue {
  std::string text;
  bool null = false;
};

// A value that is JSON text already (kept as it came; "null" when empty).
struct RawJson {
  std::string text;
  bool operator==(const RawJson&) const = default;
};

// Points in time as records hold them: microseconds since the Unix epoch, UTC.
// A default-made Time is the system's "never set" time, 0001-01-01T00:00:00Z
// (what PostgreSQL stores for it and what stored ids and texts expect), never
// the Unix epoch. Arithmetic is that of the underlying time point; its results
// convert back implicitly.
struct Time : std::chrono::sys_time<std::chrono::microseconds> {
  using Base = std::chrono::sys_time<std::chrono::microseconds>;
  // Microseconds from 1970-01-01 back to 0001-01-01 (719162 days).
  static constexpr std::chrono::microseconds kZeroSinceEpoch{-719162LL * 86400 * 1000000};

  constexpr Time() : Base(kZeroSinceEpoch) {}
  constexpr Time(Base t) : Base(t) {}  // NOLINT: implicit on purpose
  template <class D>
    requires(std::is_convertible_v<D, std::chrono::microseconds> && !std::is_same_v<D, std::chrono::microseconds>)
  constexpr Time(std::chrono::sys_time<D> t) : Base(t) {}  // NOLINT
  constexpr explicit Time(std::chrono::microseconds since_epoch) : Base(since_epoch) {}

  // Whether this is the "never set" time.
  constexpr bool IsZero() const { return time_since_epoch() == kZeroSinceEpoch; }
};
inline constexpr Time kZeroTime{};
// RFC 3339 text in UTC ("2024-03-01T08:00:00Z", fraction trimmed) and back.
std::string FormatTime(Time t);
Result<Time> ParseTime(std::string_view text);

// Codec<T>: how values of T are written and read. A specialisation provides:
//   static void Write(JsonWriter&, const T&);
//   static Status Read(JsonIn, T&);              // JsonIn is never null here
//   static bool Empty(const T&);                 // for OmitEmpty
//   static constexpr std::string_view kSqlType;  // default column type
//   static void ToSql(const T&, SqlValue&);
//   static Status FromSql(std::string_view text, T&);  // never called for NULL
//   static constexpr std::string_view kName;     // for error messages
template <class T, class Enable = void>
struct Codec;

struct RecordDesc;

// The type-erased form of a Codec, what field descriptions point to.
struct TypeCodec {
  void (*write)(JsonWriter&, const void*);
  Status (*read)(JsonIn, void*);
  bool (*empty)(const void*);
  void (*to_sql)(const void*, SqlValue&);
  // text == nullptr means SQL NULL.
  Status (*from_sql)(const char* text, size_t len, void*);
  std::string_view sql_type;
  std::string_view name;
  // For optional<T>: resets the value (what a NULL column or JSON null does).
  void (*reset)(void*);
  // What the value holds, for readers of other formats (the boot document):
  // a record's description, the element codec of a list or map, the value
  // codec of an optional. Null when not of that shape.
  const RecordDesc& (*record)();
  const TypeCodec& (*element)();
};

template <class T>
const TypeCodec& ErasedCodec();

enum FieldFlag : uint32_t {
  kOmitEmpty = 1u << 0,
  kStringForm = 1u << 1,
  kNoJson = 1u << 2,
  kNoColumn = 1u << 3,
  kPrimaryKey = 1u << 4,
  kNotNull = 1u << 5,
  kSoftDelete = 1u << 6,    // the deleted_at marker: reads skip rows where it is set
  kAutoIncrement = 1u << 7,
  kNullIfEmpty = 1u << 8,   // an empty list or map is written as JSON null
  kCreateTime = 1u << 9,    // set to now on insert when empty
  kUpdateTime = 1u << 10,   // set to now on insert and update
};

struct FieldDesc {
  std::string name;      // declared member name (AccountID)
  std::string json_key;  // "accountId"
  std::string yaml_key;  // set only where the YAML key differs (record_yaml.h)
  std::string column;    // account_id unless set
  std::string sql_type;  // the codec's unless set
  std::string default_value;  // SQL default expression, empty for none
  std::vector<std::string> indexes;  // named indexes this column belongs to
  std::vector<std::string> uniques;  // named unique indexes this column belongs to
  uint32_t flags = 0;
  const TypeCodec* codec = nullptr;
  // Accessors from the outermost record to the field, through embedded records.
  std::array<void* (*)(void*), 4> path{};
  uint8_t depth = 0;

  bool Has(FieldFlag f) const { return (flags & f) != 0; }
  void* Get(void* record) const {
    for (uint8_t i = 0; i < depth; ++i) record = path[i](record);
    return record;
  }
  const void* Get(const void* record) const { return Get(const_cast<void*>(record)); }
};

struct IndexDesc {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  std::string where;   // partial index condition, SQL text of the declaration
  std::string method;  // "btree" (default), "gin", …
};

struct ForeignKeyDesc {
  std::string name;
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
  std::string on_delete;  // "CASCADE", "SET NULL", … or empty
  std::string on_update;
};

struct RecordDesc {
  std::string type_name;
  std::string table;
  std::vector<FieldDesc> fields;
  // Named indexes: the field-level ones grouped by name, then table-level ones.
  std::vector<IndexDesc> indexes;
  std::vector<ForeignKeyDesc> foreign_keys;

  const FieldDesc* FindJson(std::string_view key) const;  // exact, then ignoring case
  // As FindJson over the YAML keys (the JSON key where none is set).
  const FieldDesc* FindYaml(std::string_view key) const;
  const FieldDesc* FindColumn(std::string_view column) const;
  const FieldDesc* FindName(std::string_view name) const;
  const FieldDesc* SoftDeleteField() const;
  std::vector<const FieldDesc*> PrimaryKey() const;
};

// The column name an ORM derives from a Go-style field name:
// AccountID -> account_id, CreatedAt -> created_at, HTTPServer -> http_server.
std::string ColumnName(std::string_view field_name);

// Generic JSON and SQL over a description (record.cpp).
void WriteRecord(JsonWriter& w, const RecordDesc& d, const void* record);
// The members of WriteRecord without the braces, leaving out the member whose
// JSON key is `skip_key`: for records that place another record's members
// beside their own (a record held by reference and shown inline).
void WriteRecordMembers(JsonWriter& w, const RecordDesc& d, const void* record, std::string_view skip_key = {});
Status ReadRecord(JsonIn in, const RecordDesc& d, void* record);

namespace detail {
template <class M>
struct MemberTraits;
template <class C, class U>
struct MemberTraits<U C::*> {
  using Class = C;
  using Type = U;
};
template <auto M>
void* Access(void* r) {
  using C = typename MemberTraits<decltype(M)>::Class;
  return &(static_cast<C*>(r)->*M);
}
void FinishDesc(RecordDesc& d);
void EmbedInto(RecordDesc& d, const RecordDesc& inner, void* (*access)(void*));
}  // namespace detail

// Chained settings of one field being declared.
class FieldRef {
 public:
  FieldRef(RecordDesc& d, size_t i) : d_(d), i_(i) {}
  FieldRef& OmitEmpty() { return Flag(kOmitEmpty); }
  FieldRef& String() { return Flag(kStringForm); }
  FieldRef& NoJson() { return Flag(kNoJson); }
  FieldRef& NoColumn() { return Flag(kNoColumn); }
  FieldRef& PrimaryKey() { return Flag(kPrimaryKey); }
  FieldRef& NotNull() { return Flag(kNotNull); }
  FieldRef& SoftDelete() { return Flag(kSoftDelete); }
  FieldRef& AutoIncrement() { return Flag(kAutoIncrement); }
  FieldRef& NullIfEmpty() { return Flag(kNullIfEmpty); }
  FieldRef& CreateTime() { return Flag(kCreateTime); }
  FieldRef& UpdateTime() { return Flag(kUpdateTime); }
  FieldRef& Column(std::string_view c) { f().column = c; return *this; }
  // The key of the field in YAML documents, where it differs from the JSON key.
  FieldRef& Yaml(std::string_view k) { f().yaml_key = k; return *this; }
  FieldRef& Type(std::string_view t) { f().sql_type = t; return *this; }
  FieldRef& Default(std::string_view v) { f().default_value = v; return *this; }
  // Without a name the index is idx_<table>_<column>, the usual single-column name.
  FieldRef& Index(std::string_view name = {}) { f().indexes.emplace_back(name); return *this; }
  FieldRef& Unique(std::string_view name = {}) { f().uniques.emplace_back(name); return *this; }

 private:
  FieldDesc& f() { return d_.fields[i_]; }
  FieldRef& Flag(FieldFlag fl) { f().flags |= fl; return *this; }
  RecordDesc& d_;
  size_t i_;
};

template <class T>
class RecordBuilder {
 public:
  using Record = T;
  explicit RecordBuilder(RecordDesc& d) : d_(d) {}

  template <auto M>
  FieldRef Field(std::string_view name, std::string_view json_key) {
    using U = typename detail::MemberTraits<decltype(M)>::Type;
    FieldDesc f;
    f.name = name;
    f.json_key = json_key;
    f.codec = &ErasedCodec<U>();
    f.path[0] = &detail::Access<M>;
    f.depth = 1;
    d_.fields.push_back(std::move(f));
    return FieldRef(d_, d_.fields.size() - 1);
  }

  // Flattens the fields of an embedded record into this one.
  template <auto M>
  void Embed() {
    using U = typename detail::MemberTraits<decltype(M)>::Type;
    detail::EmbedInto(d_, DescOf<U>(), &detail::Access<M>);
  }

  void Table(std::string_view name) { d_.table = name; }
  void Index(std::string_view name, std::vector<std::string> columns, bool unique = false,
             std::string_view where = {}, std::string_view method = {}) {
    d_.indexes.push_back(IndexDesc{std::string(name), std::move(columns), unique, std::string(where),
                                   std::string(method)});
  }
  void ForeignKey(std::string_view name, std::vector<std::string> columns, std::string_view ref_table,
                  std::vector<std::string> ref_columns, std::string_view on_delete = {},
                  std::string_view on_update = {}) {
    d_.foreign_keys.push_back(ForeignKeyDesc{std::string(name), std::move(columns), std::string(ref_table),
                                             std::move(ref_columns), std::string(on_delete),
                                             std::string(on_update)});
  }

  template <class U>
  static const RecordDesc& DescOf();

 private:
  RecordDesc& d_;
};

template <class T>
concept Described = requires(RecordBuilder<T>& b) { T::Describe(b); };

namespace detail {
// The unqualified name of T as the compiler spells it ("Account").
template <class T>
constexpr std::string_view TypeNameOf() {
  std::string_view p = __PRETTY_FUNCTION__;  // "... [with T = nurv::base::Account; ...]"
  size_t b = p.find("T = ");
  if (b == std::string_view::npos) return "?";
  b += 4;
  size_t e = p.find_first_of(";]", b);
  std::string_view full = p.substr(b, e - b);
  // The last name outside template arguments.
  int angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == '<') ++angle;
    if (full[i] == '>') --angle;
    if (angle == 0 && full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}
}  // namespace detail

// The description of a record type, built on first use.
template <Described T>
const RecordDesc& DescOf() {
  static const RecordDesc desc = [] {
    RecordDesc d;
    d.type_name = detail::TypeNameOf<T>();
    RecordBuilder<T> b(d);
    T::Describe(b);
    detail::FinishDesc(d);
    return d;
  }();
  return desc;
}

template <class T>
template <class U>
const RecordDesc& RecordBuilder<T>::DescOf() {
  return common::DescOf<U>();
}

#define NURV_FIELD(b, member, key) \
  (b).template Field<&std::remove_reference_t<decltype(b)>::Record::member>(#member, key)
#define NURV_EMBED(b, member) (b).template Embed<&std::remove_reference_t<decltype(b)>::Record::member>()

// ---- JSON entry points -------------------------------------------------

template <class T>
void WriteJson(JsonWriter& w, const T& v) {
  Codec<T>::Write(w, v);
}

template <class T>
std::string ToJson(const T& v) {
  std::string out;
  JsonWriter w(out);
  Codec<T>::Write(w, v);
  return out;
}

// Reads v from a parsed value; null leaves v unchanged.
template <class T>
Status ReadJson(JsonIn in, T& v) {
  if (!in.valid() || in.IsNull()) {
    if (ErasedCodec<T>().reset) ErasedCodec<T>().reset(&v);
    return Ok();
  }
  return Codec<T>::Read(in, v);
}

// Decoding errors are plain errors naming the field; callers that answer a
// request wrap them as BadRequest.
template <class T>
Result<T> FromJson(std::string_view text) {
  auto doc = JsonDoc::Parse(text);
  if (!doc) return Fail(doc.error());
  T v{};
  if (auto st = ReadJson(doc->root(), v); !st) return Fail(st.error());
  return v;
}

// ---- Codecs of the basic types ------------------------------------------

Error JsonTypeError(std::string_view want, JsonIn got);
Error SqlParseError(std::string_view want, std::string_view text);

template <>
struct Codec<bool> {
  static constexpr std::string_view kName = "bool";
  static constexpr std::string_view kSqlType = "boolean";
  static void Write(JsonWriter& w, bool v) { w.Bool(v); }
  static Status Read(JsonIn in, bool& v) {
    if (in.type() != JsonIn::Type::Bool) return Fail(JsonTypeError(kName, in));
    v = in.GetBool();
    return Ok();
  }
  static bool Empty(bool v) { return !v; }
  static void ToSql(bool v, SqlValue& s) { s.text = v ? "true" : "false"; }
  static Status FromSql(std::string_view t, bool& v) {
    v = !t.empty() && (t[0] == 't' || t[0] == 'T' || t[0] == '1' || t[0] == 'y');
    return Ok();
  }
};

// Integers share one implementation over int64/uint64.
Status ReadJsonInt(JsonIn in, int64_t& out, std::string_view name);
Status ReadJsonUint(JsonIn in, uint64_t& out, std::string_view name);
Status ParseSqlInt(std::string_view t, int64_t& out);
Status ParseSqlUint(std::string_view t, uint64_t& out);

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view kName = "integer";
  static constexpr std::string_view kSqlType = sizeof(T) <= 2 ? "smallint" : "bigint";
  static void Write(JsonWriter& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.Int(v);
    } else {
      w.Uint(v);
    }
  }
  static Status Read(JsonIn in, T& v) {
    if constexpr (std::is_signed_v<T>) {
      int64_t x = 0;
      if (auto st = ReadJsonInt(in, x, kName); !st) return st;
      return Narrow(x, v);
    } else {
      uint64_t x = 0;
      if (auto st = ReadJsonUint(in, x, kName); !st) return st;
      return Narrow(x, v);
    }
  }
  static bool Empty(T v) { return v == 0; }
  static void ToSql(T v, SqlValue& s) { s.text = std::to_string(v); }
  static Status FromSql(std::string_view t, T& v) {
    if constexpr (std::is_signed_v<T>) {
      int64_t x = 0;
      if (auto st = ParseSqlInt(t, x); !st) return st;
      return Narrow(x, v);
    } else {
      uint64_t x = 0;
      if (auto st = ParseSqlUint(t, x); !st) return st;
      return Narrow(x, v);
    }
  }

 private:
  // A number the field's type cannot hold is refused, never wrapped.
  template <class Wide>
  static Status Narrow(Wide x, T& v) {
    if (!std::in_range<T>(x)) return Fail(Error::Plain("number out of range"));
    v = static_cast<T>(x);
    return Ok();
  }
};

Status ReadJsonDouble(JsonIn in, double& out);
// The SQL text of a double: its JSON form, with NaN and the infinities spelled
// as PostgreSQL reads them.
std::string SqlDouble(double v);
Status ParseSqlDouble(std::string_view t, double& out);

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr std::string_view kName = "number";
  static constexpr std::string_view kSqlType = "double precision";
  static void Write(JsonWriter& w, T v) { w.Double(static_cast<double>(v)); }
  static Status Read(JsonIn in, T& v) {
    double x = 0;
    if (auto st = ReadJsonDouble(in, x); !st) return st;
    v = static_cast<T>(x);
    return Ok();
  }
  static bool Empty(T v) { return v == 0; }
  static void ToSql(T v, SqlValue& s) { s.text = SqlDouble(static_cast<double>(v)); }
  static Status FromSql(std::string_view t, T& v) {
    double x = 0;
    if (auto st = ParseSqlDouble(t, x); !st) return st;
    v = static_cast<T>(x);
    return Ok();
  }
};

template <>
struct Codec<std::string> {
  static constexpr std::string_view kName = "string";
  static constexpr std::string_view kSqlType = "text";
  static void Write(JsonWriter& w, const std::string& v) { w.String(v); }
  static Status Read(JsonIn in, std::string& v) {
    if (!in.IsString()) return Fail(JsonTypeError(kName, in));
    v = in.GetString();
    return Ok();
  }
  static bool Empty(const std::string& v) { return v.empty(); }
  static void ToSql(const std::string& v, SqlValue& s) { s.text = v; }
  static Status FromSql(std::string_view t, std::string& v) {
    v.assign(t);
    return Ok();
  }
};

template <>
struct Codec<RawJson> {
  static constexpr std::string_view kName = "json";
  static constexpr std::string_view kSqlType = "jsonb";
  static void Write(JsonWriter& w, const RawJson& v) { w.Raw(v.text.empty() ? "null" : v.text); }
  // The value's own text, byte for byte: nothing is re-serialised.
  static Status Read(JsonIn in, RawJson& v) {
    v.text = in.Text();
    return Ok();
  }
  static bool Empty(const RawJson& v) { return v.text.empty() || v.text == "null"; }
  static void ToSql(const RawJson& v, SqlValue& s) {
    if (v.text.empty()) {
      s.null = true;
    } else {
      s.text = v.text;
    }
  }
  static Status FromSql(std::string_view t, RawJson& v) {
    v.text.assign(t);
    return Ok();
  }
};

template <>
struct Codec<Time> {
  static constexpr std::string_view kName = "time";
  static constexpr std::string_view kSqlType = "timestamptz";
  static void Write(JsonWriter& w, Time v) { w.String(FormatTime(v)); }
  static Status Read(JsonIn in, Time& v);
  static bool Empty(Time) { return false; }  // a time is a struct: never empty
  static void ToSql(Time v, SqlValue& s) { s.text = FormatTime(v); }
  static Status FromSql(std::string_view t, Time& v);
};

// The coded error's JSON form: {"message":...}, the key left out when empty.
template <>
struct Codec<Error> {
  static constexpr std::string_view kName = "error";
  static constexpr std::string_view kSqlType = "jsonb";
  static void Write(JsonWriter& w, const Error& e);
  static Status Read(JsonIn in, Error& e);
  static bool Empty(const Error&) { return false; }
  static void ToSql(const Error& e, SqlValue& s);
  static Status FromSql(std::string_view t, Error& e);
};

// Values stored as JSON text in a jsonb column (records, lists, maps).
template <class T>
struct JsonColumnCodec {
  static constexpr std::string_view kSqlType = "jsonb";
  static void ToSql(const T& v, SqlValue& s) { s.text = ToJson(v); }
  static Status FromSql(std::string_view t, T& v) {
    auto doc = JsonDoc::Parse(t);
    if (!doc) return Fail(doc.error());
    return ReadJson(doc->root(), v);
  }
};

template <Described T>
struct Codec<T> : JsonColumnCodec<T> {
  static constexpr std::string_view kName = "object";
  static void Write(JsonWriter& w, const T& v) { WriteRecord(w, DescOf<T>(), &v); }
  static Status Read(JsonIn in, T& v) { return ReadRecord(in, DescOf<T>(), &v); }
  static bool Empty(const T&) { return false; }
};

template <class T>
struct Codec<std::vector<T>> : JsonColumnCodec<std::vector<T>> {
  static constexpr std::string_view kName = "array";
  static void Write(JsonWriter& w, const std::vector<T>& v) {
    w.BeginArray();
    for (const auto& e : v) Codec<T>::Write(w, e);
    w.EndArray();
  }
  static Status Read(JsonIn in, std::vector<T>& v) {
    if (!in.IsArray()) return Fail(JsonTypeError(kName, in));
    v.clear();
    v.resize(in.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if (auto st = ReadJson(in.at(i), v[i]); !st) return st;
    }
    return Ok();
  }
  static bool Empty(const std::vector<T>& v) { return v.empty(); }
};

template <class T>
struct Codec<std::map<std::string, T>> : JsonColumnCodec<std::map<std::string, T>> {
  static constexpr std::string_view kName = "object";
  static void Write(JsonWriter& w, const std::map<std::string, T>& m) {
    w.BeginObject();
    for (const auto& [k, e] : m) {
      w.Key(k);
      Codec<T>::Write(w, e);
    }
    w.EndObject();
  }
  static Status Read(JsonIn in, std::map<std::string, T>& m) {
    if (!in.IsObject()) return Fail(JsonTypeError(kName, in));
    m.clear();
    Status result = Ok();
    in.ForEachMember([&](std::string_view k, JsonIn e) {
      auto st = ReadJson(e, m[std::string(k)]);
      if (!st) {
        result = st;
        return false;
      }
      return true;
    });
    return result;
  }
  static bool Empty(const std::map<std::string, T>& m) { return m.empty(); }
};

// A record held by reference: null when absent. Decoding makes a new value.
template <class T>
struct Codec<std::shared_ptr<T>> {
  static constexpr std::string_view kName = Codec<T>::kName;
  static constexpr std::string_view kSqlType = Codec<T>::kSqlType;
  static void Write(JsonWriter& w, const std::shared_ptr<T>& v) {
    if (v) {
      Codec<T>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static Status Read(JsonIn in, std::shared_ptr<T>& v) {
    auto x = std::make_shared<T>();
    if (auto st = Codec<T>::Read(in, *x); !st) return st;
    v = std::move(x);
    return Ok();
  }
  static bool Empty(const std::shared_ptr<T>& v) { return v == nullptr; }
  static void ToSql(const std::shared_ptr<T>& v, SqlValue& s) {
    if (v) {
      Codec<T>::ToSql(*v, s);
    } else {
      s.null = true;
    }
  }
  static Status FromSql(std::string_view t, std::shared_ptr<T>& v) {
    auto x = std::make_shared<T>();
    if (auto st = Codec<T>::FromSql(t, *x); !st) return st;
    v = std::move(x);
    return Ok();
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view kName = Codec<T>::kName;
  static constexpr std::string_view kSqlType = Codec<T>::kSqlType;
  static void Write(JsonWriter& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static Status Read(JsonIn in, std::optional<T>& v) {
    T x{};
    if (auto st = Codec<T>::Read(in, x); !st) return st;
    v = std::move(x);
    return Ok();
  }
  static bool Empty(const std::optional<T>& v) { return !v.has_value(); }
  static void ToSql(const std::optional<T>& v, SqlValue& s) {
    if (v) {
      Codec<T>::ToSql(*v, s);
    } else {
      s.null = true;
    }
  }
  static Status FromSql(std::string_view t, std::optional<T>& v) {
    T x{};
    if (auto st = Codec<T>::FromSql(t, x); !st) return st;
    v = std::move(x);
    return Ok();
  }
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsClearable : std::false_type {};
template <class T>
struct IsClearable<std::vector<T>> : std::true_type {};
template <class T>
struct IsClearable<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsClearable<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct ElementOf {
  using type = typename T::value_type;
};
template <class T>
struct ElementOf<std::map<std::string, T>> {
  using type = T;
};
template <class T>
struct ElementOf<std::shared_ptr<T>> {
  using type = T;
};
}  // namespace detail

template <class T>
const TypeCodec& ErasedCodec() {
  static const TypeCodec codec = [] {
    TypeCodec c{};
    c.write = [](JsonWriter& w, const void* p) { Codec<T>::Write(w, *static_cast<const T*>(p)); };
    c.read = [](JsonIn in, void* p) { return Codec<T>::Read(in, *static_cast<T*>(p)); };
    c.empty = [](const void* p) { return Codec<T>::Empty(*static_cast<const T*>(p)); };
    c.to_sql = [](const void* p, SqlValue& s) { Codec<T>::ToSql(*static_cast<const T*>(p), s); };
    c.from_sql = [](const char* text, size_t len, void* p) -> Status {
      if (text == nullptr) {
        *static_cast<T*>(p) = T{};
        return Ok();
      }
      return Codec<T>::FromSql(std::string_view(text, len), *static_cast<T*>(p));
    };
    c.sql_type = Codec<T>::kSqlType;
    c.name = Codec<T>::kName;
    if constexpr (detail::IsOptional<T>::value || detail::IsClearable<T>::value) {
      c.reset = [](void* p) { *static_cast<T*>(p) = T{}; };
    }
    if constexpr (Described<T>) {
      c.record = []() -> const RecordDesc& { return DescOf<T>(); };
    }
    if constexpr (detail::IsOptional<T>::value || detail::IsClearable<T>::value) {
      c.element = []() -> const TypeCodec& { return ErasedCodec<typename detail::ElementOf<T>::type>(); };
    }
    return c;
  }();
  return codec;
}

}  // namespace nurv::common
