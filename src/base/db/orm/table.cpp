// The table side of records: inserts, COPY, updates, deletes, reads and row
// decoding over a RecordDesc.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "base/db/orm/db.h"
#include "base/db/orm/db_internal.h"
#include "base/db/orm/pool_internal.h"

namespace nurv::base {

using common::FieldDesc;
using common::RecordDesc;
// Statement text composed here from literals and the quoted names of record
// descriptions.
using orm_internal::Text;

namespace {

Result<std::string> TableOf(const RecordDesc& d, std::string_view override_table = {}) {
  if (!override_table.empty()) return std::string(override_table);
  if (d.table.empty()) {
    return Fail(Error::Plain(fmt::format("record {} declares no table", d.type_name.empty() ? "?" : d.type_name)));
  }
  return d.table;
}

std::vector<const FieldDesc*> ColumnsOf(const RecordDesc& d) {
  std::vector<const FieldDesc*> out;
  out.reserve(d.fields.size());
  for (const auto& f : d.fields) {
    if (!f.Has(common::kNoColumn)) out.push_back(&f);
  }
  return out;
}

common::Time Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

bool IsTime(const FieldDesc& f) { return f.codec == &common::ErasedCodec<common::Time>(); }
bool IsOptionalTime(const FieldDesc& f) { return f.codec == &common::ErasedCodec<std::optional<common::Time>>(); }

// Empty in the sense of sparse updates and defaults: the codec's empty, and
// for times the zero time.
bool FieldEmpty(const FieldDesc& f, const void* rec) {
  const void* p = f.Get(rec);
  if (IsTime(f)) return *static_cast<const common::Time*>(p) == common::Time{};
  return f.codec->empty(p);
}

bool IsStamp(const FieldDesc& f) {
  return (f.Has(common::kCreateTime) || f.Has(common::kUpdateTime)) && (IsTime(f) || IsOptionalTime(f));
}

void SetTime(const FieldDesc& f, void* rec, common::Time t) {
  void* p = f.Get(rec);
  if (IsTime(f)) {
    *static_cast<common::Time*>(p) = t;
  } else if (IsOptionalTime(f)) {
    *static_cast<std::optional<common::Time>*>(p) = t;
  }
}

// Whether a field's empty value can only mean "not set". A flag or a number
// the caller left at false or 0 may be exactly what it chose (a rule saved
// disabled): such a value is written as it is, never replaced by the column's
// default. Text, times, optionals, lists and maps are empty only when unset.
bool EmptyMeansUnset(const FieldDesc& f) {
  const std::string_view n = f.codec->name;
  return n != "bool" && n != "integer" && n != "number" && n != "decimal";
}

// Whether the column's default fills this field when it is empty.
bool DefaultFills(const FieldDesc& f) { return !f.default_value.empty() && EmptyMeansUnset(f); }

// Whether the INSERT lets the column's default (or sequence) fill this field.
bool UsesDefault(const FieldDesc& f, const void* rec) {
  return (DefaultFills(f) || f.Has(common::kAutoIncrement)) && FieldEmpty(f, rec);
}

std::string ColumnList(const std::vector<const FieldDesc*>& cols) {
  std::string out;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ',';
    out += QuoteIdent(cols[i]->column);
  }
  return out;
}

// Conditions of q plus the soft-delete filter, as one fragment ("" for none).
Sql WhereOf(const RecordDesc& d, const Query& q) {
  std::vector<Sql> conds = q.conditions();
  if (!q.unscoped()) {
    if (const auto* sd = d.SoftDeleteField()) conds.push_back(Text(QuoteIdent(sd->column) + " IS NULL"));
  }
  Sql w = And(conds);
  Sql out;
  if (!w.empty()) out.Add(" WHERE ").Add(w);
  return out;
}

Status NeedConditions(const Query& q, std::string_view what, std::string_view table) {
  if (q.conditions().empty() && !q.all_rows()) {
    return Fail(Error::Plain(fmt::format("{} of {} without conditions refused", what, table)));
  }
  return Ok();
}

// "rows a-b of batch k" for a failed row group, so an error names the group
// of `batch` rows it happened in.
std::string BatchLabel(size_t first_row, size_t batch, size_t total) {
  size_t k = first_row / batch;
  size_t a = k * batch + 1;
  size_t b = std::min(total, a + batch - 1);
  return fmt::format("batch {} (rows {}-{})", k + 1, a, b);
}

// Bytes that COPY text must escape.
constexpr bool NeedsCopyEscape(char c) { return c == '\\' || c == '\n' || c == '\r' || c == '\t'; }

void AppendCopyEscaped(std::string& out, std::string_view s) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (!NeedsCopyEscape(c)) continue;
    out.append(s.data() + start, i - start);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\t";
        break;
    }
    start = i + 1;
  }
  out.append(s.data() + start, s.size() - start);
}

// The input line a COPY error names ("[COPY t, line 3701, column x: …]"), or 0.
size_t CopyErrorLine(std::string_view text) {
  auto pos = text.find("[COPY ");
  if (pos == std::string_view::npos) return 0;
  pos = text.find(", line ", pos);
  if (pos == std::string_view::npos) return 0;
  pos += 7;
  size_t line = 0;
  std::from_chars(text.data() + pos, text.data() + text.size(), line);
  return line;
}

}  // namespace

// ---- inserts ---------------------------------------------------------------------

std::vector<size_t> Session::LastOfEachKey(const RecordDesc& d, RecordSpan recs) {
  auto pk = d.PrimaryKey();
  std::vector<size_t> keep;
  if (pk.empty()) {
    for (size_t i = 0; i < recs.count; ++i) keep.push_back(i);
    return keep;
  }
  std::unordered_map<std::string, size_t> last;
  std::vector<std::string> keys(recs.count);
  for (size_t i = 0; i < recs.count; ++i) {
    for (const auto* f : pk) {
      SqlValue v;
      f->codec->to_sql(f->Get(recs.at(i)), v);
      // Length-prefixed, so no text of one column can imitate two.
      keys[i] += v.null ? std::string("N") : std::to_string(v.text.size()) + ":" + v.text;
      keys[i] += '|';
    }
    last[keys[i]] = i;
  }
  for (size_t i = 0; i < recs.count; ++i) {
    if (last[keys[i]] == i) keep.push_back(i);
  }
  return keep;
}

Result<int64_t> Session::WriteRecords(const RecordDesc& d, RecordSpan recs, InsertMode mode, size_t batch,
                                      const OnConflict* on) {
  if (recs.count == 0) return 0;
  auto table = TableOf(d);
  if (!table) return Fail(table.error());
  auto cols = ColumnsOf(d);
  if (cols.empty()) return Fail(Error::Plain(fmt::format("record of {} has no columns", *table)));
  auto pk = d.PrimaryKey();
  if (mode == InsertMode::kUpsert && pk.empty()) {
    return Fail(Error::Plain(fmt::format("upsert into {} needs a primary key", *table)));
  }
  if (batch == 0) batch = kInsertBatch;
  // PostgreSQL takes at most 65535 parameters per statement.
  size_t per_stmt = std::max<size_t>(1, std::min(batch, 65535 / cols.size()));
  size_t batches = (recs.count + per_stmt - 1) / per_stmt;
  if (batches > 1 && !InTransaction()) {
    Result<int64_t> out = 0;
    auto st = Transaction([&](Tx& tx) -> Status {
      out = tx.WriteRecords(d, recs, mode, batch, on);
      if (!out) return Fail(out.error());
      return Ok();
    });
    if (!st) return Fail(st.error());
    return out;
  }

  auto now = Now();
  for (size_t i = 0; i < recs.count; ++i) {
    void* r = recs.at(i);
    for (const auto* f : cols) {
      // An upsert that replaces a row stamps it as updated now.
      bool restamp = mode == InsertMode::kUpsert && f->Has(common::kUpdateTime);
      if (IsStamp(*f) && (restamp || FieldEmpty(*f, r))) SetTime(*f, r, now);
    }
  }

  std::string head = "INSERT INTO " + QuoteIdent(*table) + " (" + ColumnList(cols) + ") VALUES ";
  std::string tail;
  Sql tail_where;
  if (on != nullptr) {
    auto quoted = [&](const std::vector<std::string>& names, bool excluded) -> Result<std::string> {
      std::string out;
      for (const auto& n : names) {
        const auto* f = d.FindColumn(n);
        if (f == nullptr || f->Has(common::kNoColumn)) {
          return Fail(Error::Plain(fmt::format("upsert into {}: unknown column {}", *table, n)));
        }
        if (!out.empty()) out += ',';
        out += excluded ? QuoteIdent(f->column) + "=EXCLUDED." + QuoteIdent(f->column) : QuoteIdent(f->column);
      }
      return out;
    };
    auto conflict = quoted(on->columns, false);
    if (!conflict) return Fail(conflict.error());
    auto sets = quoted(on->update, true);
    if (!sets) return Fail(sets.error());
    tail = " ON CONFLICT (" + *conflict + ")" + (sets->empty() ? " DO NOTHING" : " DO UPDATE SET " + *sets);
    if (!on->where.empty() && !sets->empty()) tail_where.Add(" WHERE ").Add(on->where);
  } else if (mode == InsertMode::kUpsert) {
    std::string pk_cols;
    std::string sets;
    for (const auto* f : pk) {
      if (!pk_cols.empty()) pk_cols += ',';
      pk_cols += QuoteIdent(f->column);
    }
    for (const auto* f : cols) {
      if (f->Has(common::kPrimaryKey) || f->Has(common::kCreateTime)) continue;
      if (!sets.empty()) sets += ',';
      sets += QuoteIdent(f->column) + "=EXCLUDED." + QuoteIdent(f->column);
    }
    tail = " ON CONFLICT (" + pk_cols + ")" + (sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets);
  } else if (mode == InsertMode::kDoNothing) {
    std::string pk_cols;
    for (const auto* f : pk) {
      if (!pk_cols.empty()) pk_cols += ',';
      pk_cols += QuoteIdent(f->column);
    }
    tail = pk_cols.empty() ? " ON CONFLICT DO NOTHING" : " ON CONFLICT (" + pk_cols + ") DO NOTHING";
  }
  std::vector<const FieldDesc*> returning;
  for (const auto* f : cols) {
    // An upsert on other unique columns keeps the stored row's key and
    // creation time: the records take them back.
    bool kept = on != nullptr && (f->Has(common::kPrimaryKey) || f->Has(common::kCreateTime));
    if (kept || DefaultFills(*f) || f->Has(common::kAutoIncrement)) returning.push_back(f);
  }

  int64_t total = 0;
  SqlValue v;
  for (size_t start = 0; start < recs.count; start += per_stmt) {
    size_t end = std::min(recs.count, start + per_stmt);
    Sql stmt = Text(head);
    bool any_default = false;
    for (size_t i = start; i < end; ++i) {
      const void* r = recs.at(i);
      stmt.Add(i == start ? SqlLiteral("(") : SqlLiteral(",("));
      for (size_t c = 0; c < cols.size(); ++c) {
        if (c) stmt.Add(",");
        const auto* f = cols[c];
        if (UsesDefault(*f, r)) {
          stmt.Add("DEFAULT");
          any_default = true;
          continue;
        }
        v.text.clear();
        v.null = false;
        f->codec->to_sql(f->Get(r), v);
        stmt.Bind(v);
      }
      stmt.Add(")");
    }
    stmt.Add(Text(tail)).Add(tail_where);
    bool fill_back = (any_default || on != nullptr) && !returning.empty();
    if (fill_back) stmt.Add(Text(" RETURNING " + ColumnList(returning)));
    auto rows = Run(stmt, StmtKind::kCreate, *table);
    if (!rows) {
      if (batches > 1) {
        return Fail(Error::Plain(fmt::format("insert into {}: {}: {}", *table, BatchLabel(start, per_stmt, recs.count),
                                             rows.error().Text())));
      }
      return Fail(rows.error());
    }
    total += rows->Affected();
    // Rows come back in the order of VALUES: hand the defaults to the records.
    if (fill_back && rows->size() == end - start) {
      for (size_t i = start; i < end; ++i) {
        void* r = recs.at(i);
        for (int c = 0; c < static_cast<int>(returning.size()); ++c) {
          const auto* f = returning[static_cast<size_t>(c)];
          size_t row = i - start;
          auto text = rows->Text(row, c);
          auto st = f->codec->from_sql(rows->IsNull(row, c) ? nullptr : text.data(), text.size(), f->Get(r));
          if (!st) return Fail(st.error());
        }
      }
    }
  }
  return total;
}

// ---- COPY ------------------------------------------------------------------------

Status Session::CopyRecords(const RecordDesc& d, RecordSpan rows, std::string_view table_override) {
  auto table = TableOf(d, table_override);
  if (!table) return Fail(table.error());
  if (rows.count == 0) return Ok();
  auto all = ColumnsOf(d);
  // A sequence column is left to its sequence when the rows carry no values.
  std::vector<const FieldDesc*> cols;
  for (const auto* f : all) {
    if (f->Has(common::kAutoIncrement)) {
      bool first_empty = FieldEmpty(*f, rows.at(0));
      for (size_t i = 1; i < rows.count; ++i) {
        if (FieldEmpty(*f, rows.at(i)) != first_empty) {
          return Fail(Error::Plain(fmt::format("copy into {}: column {} is set in some rows only", *table, f->column)));
        }
      }
      if (first_empty) continue;
    }
    cols.push_back(f);
  }

  // What an empty field becomes: its default (evaluated once) or, for a
  // stamp, now.
  std::string now_text = common::FormatTime(Now());
  std::vector<std::optional<std::string>> fill(cols.size());
  std::vector<bool> fill_null(cols.size(), false);
  std::vector<size_t> default_cols;
  for (size_t c = 0; c < cols.size(); ++c) {
    if (IsStamp(*cols[c])) {
      fill[c] = now_text;
    } else if (DefaultFills(*cols[c])) {
      default_cols.push_back(c);
    }
  }
  if (!default_cols.empty() && !core_->dry_run) {
    std::string q = "SELECT ";
    for (size_t i = 0; i < default_cols.size(); ++i) {
      if (i) q += ',';
      q += "(" + cols[default_cols[i]]->default_value + ")::text";
    }
    auto r = Run(Text(q), StmtKind::kRaw, *table);
    if (!r) return Fail(r.error());
    for (size_t i = 0; i < default_cols.size(); ++i) {
      size_t c = default_cols[i];
      if (r->IsNull(0, static_cast<int>(i))) {
        fill_null[c] = true;
        fill[c] = std::string();
      } else {
        fill[c] = std::string(r->Text(0, static_cast<int>(i)));
      }
    }
  }

  std::vector<std::string> quoted;
  quoted.reserve(cols.size());
  for (const auto* f : cols) quoted.push_back(QuoteIdent(f->column));
  std::string quoted_table = QuoteIdent(*table);

  size_t next = 0;
  SqlValue v;
  const common::TypeCodec* text_codec = &common::ErasedCodec<std::string>();
  auto produce = [&](std::string& buf) -> bool {
    while (next < rows.count && buf.size() < (1u << 16)) {
      const void* r = rows.at(next++);
      for (size_t c = 0; c < cols.size(); ++c) {
        if (c) buf += '\t';
        const auto* f = cols[c];
        if (fill[c] && FieldEmpty(*f, r)) {
          if (fill_null[c]) {
            buf += "\\N";
          } else {
            AppendCopyEscaped(buf, *fill[c]);
          }
          continue;
        }
        if (f->codec == text_codec) {
          // Text needs no conversion: escape it straight from the record.
          AppendCopyEscaped(buf, *static_cast<const std::string*>(f->Get(r)));
          continue;
        }
        v.text.clear();
        v.null = false;
        f->codec->to_sql(f->Get(r), v);
        if (v.null) {
          buf += "\\N";
        } else {
          AppendCopyEscaped(buf, v.text);
        }
      }
      buf += '\n';
    }
    return next < rows.count;
  };

  std::string stmt_text = "COPY " + quoted_table + " (" + ColumnList(cols) + ") FROM STDIN";
  auto start = std::chrono::system_clock::now();
  auto t0 = std::chrono::steady_clock::now();
  Status st = Ok();
  if (!core_->dry_run) {
    st = WithConn([&](Pool::Conn& c) { return CopyOn(c, quoted_table, quoted, produce); });
  }
  StmtTrace t;
  t.table = *table;
  t.kind = StmtKind::kCreate;
  t.start = start;
  t.elapsed = std::chrono::steady_clock::now() - t0;
  t.sql = stmt_text;
  t.rows = st ? static_cast<int64_t>(rows.count) : -1;
  t.error = st ? nullptr : &st.error();
  t.where = CallSite::Current() ? *CallSite::Current() : std::source_location::current();
  Report(t);
  if (!st) {
    std::string text = st.error().Text();
    size_t line = CopyErrorLine(text);
    if (line > 0) {
      return Fail(Error::Plain(
          fmt::format("copy into {}: {}: {}", *table, BatchLabel(line - 1, kInsertBatch, rows.count), text)));
    }
    return Fail(Error::Plain(fmt::format("copy into {}: {}", *table, text)));
  }
  return Ok();
}

Status Session::ReplaceRecords(const RecordDesc& d, const Query& scope, RecordSpan rows) {
  auto table = TableOf(d, scope.table());
  if (!table) return Fail(table.error());
  if (auto st = NeedConditions(scope, "replace", *table); !st) return st;
  return Transaction([&](Tx& tx) -> Status {
    Query hard = scope;
    hard.Unscoped();
    Sql del = Text("DELETE FROM " + QuoteIdent(*table));
    del.Add(WhereOf(d, hard));
    if (auto r = tx.Run(del, StmtKind::kDelete, *table); !r) return Fail(r.error());
    return tx.CopyRecords(d, rows, *table);
  });
}

// ---- updates and deletes ------------------------------------------------------------------

Result<int64_t> Session::SparseUpdate(const RecordDesc& d, const void* rec, const Query& extra) {
  auto table = TableOf(d, extra.table());
  if (!table) return Fail(table.error());
  auto pk = d.PrimaryKey();
  if (pk.empty()) return Fail(Error::Plain(fmt::format("update of {} needs a primary key", *table)));
  Query q = extra;
  for (const auto* f : pk) {
    if (FieldEmpty(*f, rec)) {
      return Fail(Error::Plain(fmt::format("update of {} without a value of {}", *table, f->column)));
    }
    SqlValue v;
    f->codec->to_sql(f->Get(rec), v);
    q.Where(Eq(Column::Of(*f), v));
  }
  Sql set;
  auto now = Now();
  for (const auto* f : ColumnsOf(d)) {
    if (f->Has(common::kPrimaryKey) || f->Has(common::kCreateTime)) continue;
    SqlValue v;
    if (f->Has(common::kUpdateTime) && IsStamp(*f)) {
      v.text = common::FormatTime(now);
    } else if (FieldEmpty(*f, rec)) {
      continue;
    } else {
      f->codec->to_sql(f->Get(rec), v);
    }
    if (!set.empty()) set.Add(",");
    set.Ident(Column::Of(*f)).Add("=").Bind(std::move(v));
  }
  if (set.empty()) return 0;
  Sql stmt = Text("UPDATE " + QuoteIdent(*table) + " SET ");
  stmt.Add(set).Add(WhereOf(d, q));
  auto r = Run(stmt, StmtKind::kUpdate, *table);
  if (!r) return Fail(r.error());
  return r->Affected();
}

Result<int64_t> Session::UpdateColumnsOf(const RecordDesc& d, const Query& where,
                                         const std::vector<std::pair<std::string, SqlValue>>& columns) {
  auto table = TableOf(d, where.table());
  if (!table) return Fail(table.error());
  if (auto st = NeedConditions(where, "update", *table); !st) return Fail(st.error());
  Sql set;
  bool stamped = false;
  for (const auto& [col, value] : columns) {
    const auto* f = d.FindColumn(col);
    if (f == nullptr || f->Has(common::kNoColumn)) {
      return Fail(Error::Plain(fmt::format("update of {}: unknown column {}", *table, col)));
    }
    if (f->Has(common::kUpdateTime)) stamped = true;
    if (!set.empty()) set.Add(",");
    set.Ident(Column::Of(*f)).Add("=").Bind(value);
  }
  if (set.empty()) return 0;
  if (!stamped) {
    for (const auto* f : ColumnsOf(d)) {
      if (f->Has(common::kUpdateTime) && IsStamp(*f)) {
        set.Add(",").Ident(Column::Of(*f)).Add("=").Bind(SqlValue{common::FormatTime(Now()), false});
      }
    }
  }
  Sql stmt = Text("UPDATE " + QuoteIdent(*table) + " SET ");
  stmt.Add(set).Add(WhereOf(d, where));
  auto r = Run(stmt, StmtKind::kUpdate, *table);
  if (!r) return Fail(r.error());
  return r->Affected();
}

Result<int64_t> Session::DeleteOf(const RecordDesc& d, const Query& where) {
  auto table = TableOf(d, where.table());
  if (!table) return Fail(table.error());
  if (auto st = NeedConditions(where, "delete", *table); !st) return Fail(st.error());
  const auto* sd = where.unscoped() ? nullptr : d.SoftDeleteField();
  Sql stmt;
  if (sd != nullptr) {
    stmt = Text("UPDATE " + QuoteIdent(*table) + " SET " + QuoteIdent(sd->column) + "=");
    stmt.Bind(SqlValue{common::FormatTime(Now()), false});
  } else {
    stmt = Text("DELETE FROM " + QuoteIdent(*table));
  }
  stmt.Add(WhereOf(d, where));
  auto r = Run(stmt, sd != nullptr ? StmtKind::kUpdate : StmtKind::kDelete, *table);
  if (!r) return Fail(r.error());
  return r->Affected();
}

// ---- reads -----------------------------------------------------------------------------------

namespace {
Sql SelectBody(const RecordDesc& d, const Query& q, const std::string& table) {
  Sql s = Text(" FROM " + QuoteIdent(table));
  s.Add(WhereOf(d, q));
  if (!q.group_by().empty()) {
    s.Add(" GROUP BY ");
    for (size_t i = 0; i < q.group_by().size(); ++i) {
      if (i) s.Add(",");
      s.Add(Text(QuoteIdent(table) + "." + QuoteIdentPart(q.group_by()[i])));
    }
  }
  return s;
}
}  // namespace

Result<Rows> Session::Select(const RecordDesc& d, const Query& q) {
  auto table = TableOf(d, q.table());
  if (!table) return Fail(table.error());
  std::string cols;
  if (!q.select().empty()) {
    for (size_t i = 0; i < q.select().size(); ++i) {
      if (i) cols += ',';
      cols += q.select()[i].Quoted();
    }
  } else {
    cols = ColumnList(ColumnsOf(d));
  }
  Sql stmt = Text("SELECT " + cols);
  stmt.Add(SelectBody(d, q, *table));
  if (!q.order().empty()) stmt.Add(" ORDER BY ").Add(q.order());
  if (q.limit() >= 0) stmt.Add(Text(fmt::format(" LIMIT {}", q.limit())));
  if (q.offset() > 0) stmt.Add(Text(fmt::format(" OFFSET {}", q.offset())));
  if (q.lock()) stmt.Add(" FOR UPDATE");
  return Run(stmt, StmtKind::kQuery, *table, std::source_location::current(), q.expect_row());
}

Result<int64_t> Session::CountOf(const RecordDesc& d, const Query& q) {
  auto table = TableOf(d, q.table());
  if (!table) return Fail(table.error());
  Sql stmt;
  if (q.group_by().empty()) {
    stmt = Sql("SELECT count(*)");
    stmt.Add(SelectBody(d, q, *table));
  } else {
    stmt = Sql("SELECT count(*) FROM (SELECT 1");
    stmt.Add(SelectBody(d, q, *table)).Add(") AS groups");
  }
  auto r = Run(stmt, StmtKind::kQuery, *table);
  if (!r) return Fail(r.error());
  if (r->empty()) return 0;
  return r->Int(0, 0);
}

Status Session::DecodeRows(const RecordDesc& d, const Rows& rows, RecordSpan out) {
  int ncols = rows.Columns();
  std::vector<const FieldDesc*> map(static_cast<size_t>(ncols), nullptr);
  for (int c = 0; c < ncols; ++c) {
    const auto* f = d.FindColumn(rows.ColumnName(c));
    if (f != nullptr && !f->Has(common::kNoColumn)) map[static_cast<size_t>(c)] = f;
  }
  for (size_t r = 0; r < rows.size() && r < out.count; ++r) {
    void* rec = out.at(r);
    for (int c = 0; c < ncols; ++c) {
      const auto* f = map[static_cast<size_t>(c)];
      if (f == nullptr) continue;
      auto text = rows.Text(r, c);
      auto st = f->codec->from_sql(rows.IsNull(r, c) ? nullptr : text.data(), text.size(), f->Get(rec));
      if (!st) {
        return Fail(Error::Plain(fmt::format("decode {}.{}: {}", d.table.empty() ? d.type_name : d.table, f->column,
                                             st.error().Text())));
      }
    }
  }
  return Ok();
}

Sql Session::PrimaryKeyOrder(const RecordDesc& d) {
  std::string out;
  for (const auto* f : d.PrimaryKey()) {
    if (!out.empty()) out += ',';
    out += QuoteIdent(f->column);
  }
  if (out.empty()) {
    auto cols = ColumnsOf(d);
    if (!cols.empty()) out = QuoteIdent(cols.front()->column);
  }
  return Text(out);
}

}  // namespace nurv::base
