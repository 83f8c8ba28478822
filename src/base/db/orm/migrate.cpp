// Schema migration of declared records: create missing tables, add missing
// columns, indexes and foreign keys, change a column whose declared type
// differs; never drop. One catalogue query per table for its columns, one
// (cached for 60 s per handle) for its index names, one for its foreign keys
// when it declares any.
#include <fmt/format.h>

#include <cctype>
#include <set>

#include "base/db/orm/db.h"
#include "base/db/orm/db_internal.h"
#include "common/round.h"

namespace nurv::base {

using common::FieldDesc;
using common::RecordDesc;
// Statement text composed here from literals and the quoted names of record
// descriptions.
using orm_internal::Text;

namespace {

// Lower case, runs of blanks as one, no blanks next to ( ) or ,.
std::string Canon(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char ch : s) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && out.back() != '(' && out.back() != ',' && c != '(' && c != ')' && c != ',') {
      out += ' ';
    }
    blank = false;
    out += c;
  }
  return out;
}

bool IsPlainIdent(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

bool IsSerial(std::string_view t) {
  std::string c = Canon(t);
  return c == "bigserial" || c == "serial" || c == "smallserial" || c == "serial8" || c == "serial4" ||
         c == "serial2";
}

// The creation type of a column: integers with AutoIncrement become serials.
std::string CreateType(const FieldDesc& f) {
  if (f.Has(common::kAutoIncrement)) {
    std::string n = NormalizeSqlType(f.sql_type);
    if (n == "bigint") return "bigserial";
    if (n == "integer") return "serial";
    if (n == "smallint") return "smallserial";
  }
  return f.sql_type;
}

std::string ColumnDef(const FieldDesc& f) {
  std::string out = QuoteIdent(f.column) + " " + CreateType(f);
  if (f.Has(common::kNotNull) && !f.Has(common::kPrimaryKey)) out += " NOT NULL";
  if (!f.default_value.empty()) out += " DEFAULT " + f.default_value;
  return out;
}

Result<std::string> ReferentialAction(std::string_view action) {
  std::string a = Canon(action);
  for (auto& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (a.empty() || a == "CASCADE" || a == "SET NULL" || a == "SET DEFAULT" || a == "RESTRICT" || a == "NO ACTION") {
    return a;
  }
  return Fail(Error::Plain(fmt::format("unknown referential action {}", action)));
}

std::string QuoteColumns(const std::vector<std::string>& cols) {
  std::string out;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ',';
    out += QuoteIdent(cols[i]);
  }
  return out;
}

Result<std::string> ForeignKeyDef(const common::ForeignKeyDesc& fk) {
  auto del = ReferentialAction(fk.on_delete);
  if (!del) return Fail(del.error());
  auto upd = ReferentialAction(fk.on_update);
  if (!upd) return Fail(upd.error());
  std::string out = "CONSTRAINT " + QuoteIdentPart(fk.name) + " FOREIGN KEY (" + QuoteColumns(fk.columns) +
                    ") REFERENCES " + QuoteIdent(fk.ref_table) + "(" + QuoteColumns(fk.ref_columns) + ")";
  if (!del->empty()) out += " ON DELETE " + *del;
  if (!upd->empty()) out += " ON UPDATE " + *upd;
  return out;
}

Result<std::string> IndexDef(const common::IndexDesc& ix, const std::string& table) {
  std::string out = ix.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ";
  out += QuoteIdentPart(ix.name) + " ON " + QuoteIdent(table);
  if (!ix.method.empty()) {
    if (!IsPlainIdent(ix.method)) return Fail(Error::Plain(fmt::format("bad index method {}", ix.method)));
    out += " USING " + ix.method;
  }
  out += " (";
  for (size_t i = 0; i < ix.columns.size(); ++i) {
    if (i) out += ',';
    // A plain name is a column; anything else is the declaration's own
    // expression ("created_at DESC", "lower(name)").
    out += IsPlainIdent(ix.columns[i]) ? QuoteIdent(ix.columns[i]) : ix.columns[i];
  }
  out += ")";
  if (!ix.where.empty()) out += " WHERE " + ix.where;
  return out;
}

struct TableName {
  std::string full;    // as declared
  std::optional<std::string> schema;
  std::string name;
  std::string CacheKey() const { return (schema ? *schema : std::string("CURRENT_SCHEMA()")) + "." + name; }
};

TableName SplitTable(const std::string& t) {
  TableName out{t, std::nullopt, t};
  auto dot = t.find('.');
  if (dot != std::string::npos) {
    out.schema = t.substr(0, dot);
    out.name = t.substr(dot + 1);
  }
  return out;
}

constexpr char kColumnsQuery[] =
    "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) "
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "WHERE c.relname = ? AND n.nspname = COALESCE(?, current_schema()) AND c.relkind IN ('r','p')";

constexpr char kIndexQuery[] =
    "SELECT indexname FROM pg_catalog.pg_indexes WHERE tablename = ? AND schemaname = COALESCE(?, current_schema())";

constexpr char kForeignKeyQuery[] =
    "SELECT con.conname FROM pg_catalog.pg_constraint con "
    "JOIN pg_catalog.pg_class c ON c.oid = con.conrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relname = ? AND n.nspname = COALESCE(?, current_schema()) AND con.contype = 'f'";

class Migrator {
 public:
  Migrator(Session& s, const RecordDesc& d, const std::string& table)
      : s_(s), d_(d), t_(SplitTable(table)), cache_(s.core().index_cache) {}

  Status Run() {
    auto cols = Exec(Sql(kColumnsQuery, t_.name, t_.schema));
    if (!cols) return Fail(cols.error());
    if (cols->empty()) return Create();
    std::map<std::string, std::string> existing;
    for (size_t i = 0; i < cols->size(); ++i) {
      if (cols->IsNull(i, 0)) continue;
      existing.emplace(std::string(cols->Text(i, 0)), std::string(cols->Text(i, 1)));
    }
    for (const auto& f : d_.fields) {
      if (f.Has(common::kNoColumn)) continue;
      auto it = existing.find(f.column);
      if (it == existing.end()) {
        std::string def = QuoteIdent(f.column) + " " + CreateType(f);
        if (!f.default_value.empty()) def += " DEFAULT " + f.default_value;
        // NOT NULL only with a default, or rows already stored would refuse it.
        if (f.Has(common::kNotNull) && !f.default_value.empty()) def += " NOT NULL";
        if (auto r = Exec(Text("ALTER TABLE " + QuoteIdent(t_.full) + " ADD COLUMN IF NOT EXISTS " + def)); !r) {
          return Fail(r.error());
        }
        continue;
      }
      if (f.Has(common::kPrimaryKey) || f.Has(common::kAutoIncrement) || IsSerial(f.sql_type)) continue;
      if (NormalizeSqlType(f.sql_type) == NormalizeSqlType(it->second)) continue;
      std::string stmt = fmt::format("ALTER TABLE {} ALTER COLUMN {} TYPE {} USING {}::{}", QuoteIdent(t_.full),
                                     QuoteIdent(f.column), f.sql_type, QuoteIdent(f.column), f.sql_type);
      if (auto r = Exec(Text(stmt)); !r) return Fail(r.error());
    }
    if (auto st = Indexes(false); !st) return st;
    return ForeignKeys(false);
  }

 private:
  Result<Rows> Exec(const Sql& sql) { return s_.Run(sql, StmtKind::kRaw, t_.full); }

  // A new table begins with its creation and update stamps, then the
  // soft-deletion marker, then the other columns in declaration order.
  std::vector<const FieldDesc*> CreationOrder() const {
    std::vector<const FieldDesc*> out;
    auto rank = [](const FieldDesc& f) {
      if (f.Has(common::kCreateTime)) return 0;
      if (f.Has(common::kUpdateTime)) return 1;
      if (f.Has(common::kSoftDelete)) return 2;
      return 3;
    };
    for (int r = 0; r <= 3; ++r) {
      for (const auto& f : d_.fields) {
        if (rank(f) == r) out.push_back(&f);
      }
    }
    return out;
  }

  Status Create() {
    std::string body;
    std::string pk;
    for (const auto* fp : CreationOrder()) {
      const auto& f = *fp;
      if (f.Has(common::kNoColumn)) continue;
      if (!body.empty()) body += ",";
      body += ColumnDef(f);
      if (f.Has(common::kPrimaryKey)) {
        if (!pk.empty()) pk += ',';
        pk += QuoteIdent(f.column);
      }
    }
    if (body.empty()) return Fail(Error::Plain(fmt::format("table {} has no columns", t_.full)));
    if (!pk.empty()) body += ",PRIMARY KEY (" + pk + ")";
    for (const auto& fk : d_.foreign_keys) {
      auto def = ForeignKeyDef(fk);
      if (!def) return Fail(def.error());
      body += "," + *def;
    }
    auto r = Exec(Text("CREATE TABLE IF NOT EXISTS " + QuoteIdent(t_.full) + " (" + body + ")"));
    cache_.Clear();
    if (!r) return Fail(r.error());
    return Indexes(true);
  }

  Status Indexes(bool fresh) {
    if (d_.indexes.empty()) return Ok();
    std::set<std::string> names;
    if (!fresh && !cache_.Get(t_.CacheKey(), names)) {
      auto r = Exec(Sql(kIndexQuery, t_.name, t_.schema));
      if (!r) return Fail(r.error());
      for (size_t i = 0; i < r->size(); ++i) names.emplace(r->Text(i, 0));
      cache_.Set(t_.CacheKey(), names);
    }
    for (const auto& ix : d_.indexes) {
      if (names.count(ix.name) != 0) continue;
      auto def = IndexDef(ix, t_.full);
      if (!def) return Fail(def.error());
      auto r = Exec(Text(*def));
      cache_.Clear();
      if (!r) return Fail(r.error());
    }
    return Ok();
  }

  Status ForeignKeys(bool fresh) {
    if (d_.foreign_keys.empty() || fresh) return Ok();
    auto r = Exec(Sql(kForeignKeyQuery, t_.name, t_.schema));
    if (!r) return Fail(r.error());
    std::set<std::string> names;
    for (size_t i = 0; i < r->size(); ++i) names.emplace(r->Text(i, 0));
    for (const auto& fk : d_.foreign_keys) {
      if (names.count(fk.name) != 0) continue;
      auto def = ForeignKeyDef(fk);
      if (!def) return Fail(def.error());
      if (auto a = Exec(Text("ALTER TABLE " + QuoteIdent(t_.full) + " ADD " + *def)); !a) return Fail(a.error());
    }
    return Ok();
  }

  Session& s_;
  const RecordDesc& d_;
  TableName t_;
  IndexCache& cache_;
};

}  // namespace

std::string NormalizeSqlType(std::string_view type) {
  std::string t = Canon(common::TrimAsciiSpace(type));
  std::string suffix;
  while (t.size() > 2 && t.compare(t.size() - 2, 2, "[]") == 0) {
    suffix += "[]";
    t.resize(t.size() - 2);
  }
  std::string base = t;
  std::string args;
  auto paren = t.find('(');
  if (paren != std::string::npos) {
    base = common::TrimAsciiSpace(std::string_view(t).substr(0, paren));
    args = t.substr(paren);
    // "timestamp(3) with time zone": the modifier sits in the middle.
    auto close = args.find(')');
    if (close != std::string::npos && close + 1 < args.size()) {
      base += args.substr(close + 1);
      args = args.substr(0, close + 1);
    }
  }
  static const std::map<std::string, std::string> kAlias = {
      {"int", "integer"},
      {"int4", "integer"},
      {"serial", "integer"},
      {"serial4", "integer"},
      {"int8", "bigint"},
      {"bigserial", "bigint"},
      {"serial8", "bigint"},
      {"int2", "smallint"},
      {"smallserial", "smallint"},
      {"serial2", "smallint"},
      {"bool", "boolean"},
      {"float8", "double precision"},
      {"float", "double precision"},
      {"float4", "real"},
      {"decimal", "numeric"},
      {"varchar", "character varying"},
      {"char", "character"},
      {"bpchar", "character"},
      {"timestamptz", "timestamp with time zone"},
      {"timestamp", "timestamp without time zone"},
      {"timetz", "time with time zone"},
      {"time", "time without time zone"},
  };
  // "timestamp(3) with time zone" keeps its modifier after the base words.
  if (auto it = kAlias.find(base); it != kAlias.end()) base = it->second;
  if (base == "timestamp with time zone" || base == "timestamp without time zone" ||
      base == "time with time zone" || base == "time without time zone") {
    if (!args.empty()) {
      auto sp = base.find(' ');
      base = base.substr(0, sp) + args + base.substr(sp);
      args.clear();
    }
  }
  if (base == "numeric" && !args.empty() && args.find(',') == std::string::npos) {
    args.insert(args.size() - 1, ",0");
  }
  if (base == "character" && args.empty()) args = "(1)";
  return base + args + suffix;
}

Status Session::MigrateTables(std::span<const RecordDesc* const> tables, std::source_location where) {
  CallSite site(where);
  std::string failures;
  for (const auto* d : tables) {
    if (d->table.empty()) {
      failures += fmt::format("{}record {} declares no table", failures.empty() ? "" : "; ", d->type_name);
      continue;
    }
    auto st = Migrator(*this, *d, d->table).Run();
    if (!st) {
      failures += fmt::format("{}table {}: {}", failures.empty() ? "" : "; ", d->table, st.error().Text());
    }
  }
  if (!failures.empty()) return Fail(Error::Plain("migrate " + failures));
  return Ok();
}

}  // namespace nurv::base
