#include "common/record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/round.h"
#include "common/zoned_time.h"

namespace nurv::common {

namespace {

// Initialisms an ORM keeps together when it derives column names.
constexpr std::string_view kInitialisms[] = {
    "API",  "ASCII", "CPU", "CSS",  "DNS",  "EOF", "GUID", "HTML", "HTTP", "HTTPS", "ID",
    "IP",   "JSON",  "LHS", "QPS",  "RAM",  "RHS", "RPC",  "SLA",  "SMTP", "SSH",   "TLS",
    "TTL",  "UID",   "UI",  "UUID", "URI",  "URL", "UTF8", "VM",   "XML",  "XSRF",  "XSS"};

std::string ReplaceInitialisms(std::string_view name) {
  std::string out;
  size_t i = 0;
  while (i < name.size()) {
    bool replaced = false;
    for (auto init : kInitialisms) {
      if (name.substr(i, init.size()) == init) {
        out.push_back(init[0]);
        for (size_t k = 1; k < init.size(); ++k) {
          char c = init[k];
          out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
        i += init.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(name[i++]);
  }
  return out;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }

void ValueError(std::string& msg, const FieldDesc& f, const Error& e) {
  msg = "field \"" + f.json_key + "\": " + e.Text();
}

}  // namespace

std::string ColumnName(std::string_view field_name) {
  if (field_name.empty()) return "";
  std::string v = ReplaceInitialisms(field_name);
  std::string buf;
  bool last_case = false;
  bool cur_case = IsUpper(v[0]);
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    bool next_case = IsUpper(v[i + 1]);
    bool next_number = IsDigit(v[i + 1]);
    if (cur_case) {
      if (last_case && (next_case || next_number)) {
        buf.push_back(Lower(v[i]));
      } else {
        if (i > 0 && v[i - 1] != '_' && v[i + 1] != '_') buf.push_back('_');
        buf.push_back(Lower(v[i]));
      }
    } else {
      buf.push_back(v[i]);
    }
    last_case = cur_case;
    cur_case = next_case;
  }
  if (cur_case) {
    if (!last_case && v.size() > 1) buf.push_back('_');
    buf.push_back(Lower(v.back()));
  } else {
    buf.push_back(v.back());
  }
  return buf;
}

const FieldDesc* RecordDesc::FindJson(std::string_view key) const {
  for (const auto& f : fields) {
    if (!f.Has(kNoJson) && f.json_key == key) return &f;
  }
  for (const auto& f : fields) {
    if (!f.Has(kNoJson) && EqualFold(f.json_key, key)) return &f;
  }
  return nullptr;
}

const FieldDesc* RecordDesc::FindYaml(std::string_view key) const {
  auto yaml_key = [](const FieldDesc& f) -> const std::string& {
    return f.yaml_key.empty() ? f.json_key : f.yaml_key;
  };
  for (const auto& f : fields) {
    if ((!f.Has(kNoJson) || !f.yaml_key.empty()) && yaml_key(f) == key) return &f;
  }
  for (const auto& f : fields) {
    if ((!f.Has(kNoJson) || !f.yaml_key.empty()) && EqualFold(yaml_key(f), key)) return &f;
  }
  return nullptr;
}

const FieldDesc* RecordDesc::FindColumn(std::string_view column) const {
  for (const auto& f : fields) {
    if (!f.Has(kNoColumn) && f.column == column) return &f;
  }
  return nullptr;
}

const FieldDesc* RecordDesc::FindName(std::string_view name) const {
  for (const auto& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const FieldDesc* RecordDesc::SoftDeleteField() const {
  for (const auto& f : fields) {
    if (f.Has(kSoftDelete)) return &f;
  }
  return nullptr;
}

std::vector<const FieldDesc*> RecordDesc::PrimaryKey() const {
  std::vector<const FieldDesc*> out;
  for (const auto& f : fields) {
    if (f.Has(kPrimaryKey)) out.push_back(&f);
  }
  return out;
}

namespace detail {

void FinishDesc(RecordDesc& d) {
  for (auto& f : d.fields) {
    if (f.column.empty()) f.column = ColumnName(f.name);
    if (f.sql_type.empty()) f.sql_type = std::string(f.codec->sql_type);
  }
  // Field-level index names group their columns, in declaration order.
  std::vector<IndexDesc> grouped;
  auto add = [&](const std::string& name, const std::string& column, bool unique) {
    for (auto& ix : grouped) {
      if (ix.name == name) {
        ix.columns.push_back(column);
        ix.unique = ix.unique || unique;
        return;
      }
    }
    grouped.push_back(IndexDesc{name, {column}, unique, "", ""});
  };
  auto named = [&](const std::string& n, const FieldDesc& f) {
    // A schema-qualified table names its indexes after the table alone.
    return n.empty() ? "idx_" + d.table.substr(d.table.rfind('.') + 1) + "_" + f.column : n;
  };
  for (const auto& f : d.fields) {
    if (f.Has(kNoColumn)) continue;
    for (const auto& n : f.indexes) add(named(n, f), f.column, false);
    for (const auto& n : f.uniques) add(named(n, f), f.column, true);
  }
  grouped.insert(grouped.end(), d.indexes.begin(), d.indexes.end());
  d.indexes = std::move(grouped);
}

void EmbedInto(RecordDesc& d, const RecordDesc& inner, void* (*access)(void*)) {
  for (const auto& f : inner.fields) {
    FieldDesc copy = f;
    // Prepend the accessor of the embedded member.
    for (int i = copy.depth; i > 0; --i) copy.path[static_cast<size_t>(i)] = copy.path[static_cast<size_t>(i - 1)];
    copy.path[0] = access;
    copy.depth = static_cast<uint8_t>(copy.depth + 1);
    d.fields.push_back(std::move(copy));
  }
  for (const auto& fk : inner.foreign_keys) d.foreign_keys.push_back(fk);
}

}  // namespace detail

void WriteRecord(JsonWriter& w, const RecordDesc& d, const void* record) {
  w.BeginObject();
  WriteRecordMembers(w, d, record);
  w.EndObject();
}

void WriteRecordMembers(JsonWriter& w, const RecordDesc& d, const void* record, std::string_view skip_key) {
  for (const auto& f : d.fields) {
    if (f.Has(kNoJson)) continue;
    if (!skip_key.empty() && f.json_key == skip_key) continue;
    const void* p = f.Get(record);
    bool empty = f.codec->empty(p);
    if (empty && f.Has(kOmitEmpty)) continue;
    w.Key(f.json_key);
    if (empty && f.Has(kNullIfEmpty)) {
      w.Null();
    } else if (f.Has(kStringForm)) {
      std::string inner;
      JsonWriter iw(inner);
      f.codec->write(iw, p);
      // The value's JSON text becomes a string (a string is quoted twice).
      w.String(inner);
    } else {
      f.codec->write(w, p);
    }
  }
}

namespace detail {
thread_local bool yaml_keys = false;
}  // namespace detail

Status ReadRecord(JsonIn in, const RecordDesc& d, void* record) {
  if (!in.IsObject()) return Fail(JsonTypeError("object", in));
  Status result = Ok();
  in.ForEachMember([&](std::string_view key, JsonIn value) {
    const FieldDesc* f = detail::yaml_keys ? d.FindYaml(key) : d.FindJson(key);
    if (f == nullptr) return true;
    void* p = f->Get(record);
    if (value.IsNull()) {
      if (f->codec->reset) f->codec->reset(p);
      return true;
    }
    Status st = Ok();
    if (detail::yaml_keys && f->codec->name == "string" && !value.IsString() && !value.IsArray() &&
        !value.IsObject()) {
      // A YAML scalar such as 7.00 or true read into a text field keeps its text.
      auto text = JsonDoc::Parse(JsonQuote(value.Dump()));
      st = text ? f->codec->read(text->root(), p) : Fail(text.error());
    } else if (f->Has(kStringForm) && value.IsString()) {
      auto inner = JsonDoc::Parse(value.GetString());
      if (!inner) {
        st = Fail(Error::Plain("invalid use of ,string struct tag, trying to unmarshal " +
                               JsonQuote(value.GetString())));
      } else {
        st = f->codec->read(inner->root(), p);
      }
    } else {
      st = f->codec->read(value, p);
    }
    if (!st) {
      std::string msg;
      ValueError(msg, *f, st.error());
      result = Fail(Error::Plain(msg));
      return false;
    }
    return true;
  });
  return result;
}

Error JsonTypeError(std::string_view want, JsonIn got) {
  return Error::Plain("cannot read " + std::string(got.TypeName()) + " as " + std::string(want));
}

Error SqlParseError(std::string_view want, std::string_view text) {
  return Error::Plain("cannot read column value " + JsonQuote(text) + " as " + std::string(want));
}

Status ReadJsonInt(JsonIn in, int64_t& out, std::string_view name) {
  switch (in.type()) {
    case JsonIn::Type::Int: out = in.GetInt(); return Ok();
    case JsonIn::Type::Uint: {
      uint64_t u = in.GetUint();
      if (u > static_cast<uint64_t>(INT64_MAX)) return Fail(Error::Plain("number out of range"));
      out = static_cast<int64_t>(u);
      return Ok();
    }
    case JsonIn::Type::Double: {
      double d = in.GetDouble();
      if (std::trunc(d) != d || std::fabs(d) > 9.2e18) return Fail(JsonTypeError(name, in));
      out = static_cast<int64_t>(d);
      return Ok();
    }
    default: return Fail(JsonTypeError(name, in));
  }
}

Status ReadJsonUint(JsonIn in, uint64_t& out, std::string_view name) {
  switch (in.type()) {
    case JsonIn::Type::Uint: out = in.GetUint(); return Ok();
    case JsonIn::Type::Int: {
      int64_t v = in.GetInt();
      if (v < 0) return Fail(Error::Plain("number out of range"));
      out = static_cast<uint64_t>(v);
      return Ok();
    }
    case JsonIn::Type::Double: {
      double d = in.GetDouble();
      if (std::trunc(d) != d || d < 0 || d > 1.8e19) return Fail(JsonTypeError(name, in));
      out = static_cast<uint64_t>(d);
      return Ok();
    }
    default: return Fail(JsonTypeError(name, in));
  }
}

Status ReadJsonDouble(JsonIn in, double& out) {
  if (!in.IsNumber()) return Fail(JsonTypeError("number", in));
  out = in.GetDouble();
  return Ok();
}

std::string SqlDouble(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return FormatDouble(v);
}

Status ParseSqlInt(std::string_view t, int64_t& out) {
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail(SqlParseError("integer", t));
  return Ok();
}

Status ParseSqlUint(std::string_view t, uint64_t& out) {
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail(SqlParseError("integer", t));
  return Ok();
}

Status ParseSqlDouble(std::string_view t, double& out) {
  if (t == "NaN") {
    out = std::nan("");
    return Ok();
  }
  if (t == "Infinity" || t == "-Infinity") {
    out = t[0] == '-' ? -INFINITY : INFINITY;
    return Ok();
  }
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail(SqlParseError("number", t));
  return Ok();
}

// ---- Time ----------------------------------------------------------------

namespace {
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}
}  // namespace

std::string FormatTime(Time t) {
  using namespace std::chrono;
  int64_t us = t.time_since_epoch().count();
  int64_t secs = us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
  int64_t frac = us - secs * 1000000;
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t sod = secs - days * 86400;
  int64_t y;
  int m, d;
  CivilFromDays(days, y, m, d);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                        static_cast<long long>(sod / 3600), static_cast<long long>(sod / 60 % 60),
                        static_cast<long long>(sod % 60));
  std::string out(buf, static_cast<size_t>(n));
  if (frac != 0) {
    char fb[24];
    std::snprintf(fb, sizeof fb, "%06lld", static_cast<long long>(frac));
    std::string f(fb);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  out += "Z";
  return out;
}

// Reads RFC 3339 ("2006-01-02T15:04:05.999999999Z07:00") and PostgreSQL's
// timestamptz output ("2006-01-02 15:04:05.999999+07", "+05:30").
Result<Time> ParseTime(std::string_view s) {
  int Y, M, D, h = 0, mi = 0, sec = 0;
  const std::string_view whole = s;
  auto bad = [&] { return Fail(Error::Outcome("cannot parse time " + JsonQuote(whole))); };
  // PostgreSQL writes years before 1 as "… BC" (1 BC is year 0): the zero
  // time read in a zone west of UTC is "0001-12-31 20:29:08-03:30:52 BC".
  const bool bc = s.ends_with(" BC");
  if (bc) s.remove_suffix(3);
  if (!Digits(s, 0, 4, Y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, M) || s[7] != '-' ||
      !Digits(s, 8, 2, D)) {
    return bad();
  }
  if (M < 1 || M > 12 || D < 1 || D > 31) return bad();
  size_t pos = 10;
  int64_t micros = 0;
  int64_t offset = 0;
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return bad();
    if (!Digits(s, pos + 1, 2, h) || s.size() < pos + 9 || s[pos + 3] != ':' || !Digits(s, pos + 4, 2, mi) ||
        s[pos + 6] != ':' || !Digits(s, pos + 7, 2, sec)) {
      return bad();
    }
    if (h > 23 || mi > 59 || sec > 60) return bad();
    pos += 9;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      int64_t scale = 100000;
      size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (scale > 0) {
          micros += (s[pos] - '0') * scale;
          scale /= 10;
        }
        ++pos;
      }
      if (pos == start) return bad();
    }
    if (pos < s.size()) {
      if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
      } else if (s[pos] == '+' || s[pos] == '-') {
        int sign = s[pos] == '-' ? -1 : 1;
        // ±hh, ±hhmm, ±hh:mm, and ±hh:mm:ss: PostgreSQL writes local mean
        // time offsets with seconds ("0001-01-01 08:05:43+08:05:43" in
        // Asia/Shanghai).
        int oh = 0, om = 0, os = 0;
        if (!Digits(s, pos + 1, 2, oh)) return bad();
        pos += 3;
        bool colon = pos < s.size() && s[pos] == ':';
        if (colon) ++pos;
        if (pos < s.size()) {
          if (!Digits(s, pos, 2, om)) return bad();
          pos += 2;
        }
        if (colon && pos < s.size() && s[pos] == ':') {
          if (!Digits(s, pos + 1, 2, os)) return bad();
          pos += 3;
        }
        if (om > 59 || os > 59) return bad();
        offset = sign * (oh * 3600 + om * 60 + os);
      } else {
        return bad();
      }
    }
    if (pos != s.size()) return bad();
  }
  const int64_t year = bc ? 1 - static_cast<int64_t>(Y) : Y;
  int64_t secs = DaysFromCivil(year, M, D) * 86400 + h * 3600 +
                 mi * 60 + sec - offset;
  return Time(std::chrono::microseconds(secs * 1000000 + micros));
}

Status Codec<Time>::Read(JsonIn in, Time& v) {
  if (!in.IsString()) return Fail(JsonTypeError(kName, in));
  auto t = ParseTime(in.GetString());
  if (!t) return Fail(t.error());
  v = *t;
  return Ok();
}

Status Codec<Time>::FromSql(std::string_view text, Time& v) {
  auto t = ParseTime(text);
  if (!t) return Fail(t.error());
  v = *t;
  return Ok();
}

// ---- Error -----------------------------------------------------------------

void Codec<Error>::Write(JsonWriter& w, const Error& e) {
  w.BeginObject();
  if (!e.PublicMsg().empty()) {
    w.Key("message");
    w.String(e.PublicMsg());
  }
  w.EndObject();
}

Status Codec<Error>::Read(JsonIn in, Error& e) {
  if (!in.IsObject()) return Fail(JsonTypeError(kName, in));
  auto msg = in.Find("message");
  if (msg.valid() && msg.IsString()) e = Error::Message(msg.GetString());
  return Ok();
}

void Codec<Error>::ToSql(const Error& e, SqlValue& s) { s.text = ToJson(e); }

Status Codec<Error>::FromSql(std::string_view t, Error& e) {
  auto doc = JsonDoc::Parse(t);
  if (!doc) return Fail(doc.error());
  return Read(doc->root(), e);
}

}  // namespace nurv::common
