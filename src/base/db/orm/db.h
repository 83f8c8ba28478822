// The database handle and the table side of declare-once records.
//
// A record declared once with common::RecordBuilder (common/record.h) is
// also a table: Table("..") names it, fields are its columns (named after the
// field, account_id for AccountID, unless .Column() says otherwise), typed by
// their codec unless .Type() says otherwise, with .PrimaryKey(), .NotNull(),
// .Default("sql"), .Index("name"), .Unique("name") (without a name:
// idx_<table>_<column>; fields naming one index share it), .SoftDelete() (the
// deleted_at column), .CreateTime()/.UpdateTime() stamps and .AutoIncrement();
// b.Index(..) and b.ForeignKey(..) declare table-level indexes and foreign keys.
//
//   struct Node {
//     std::string Id; std::string Mode; common::Time LastSeen{};
//     static void Describe(common::RecordBuilder<Node>& b) {
//       b.Table("nodes");
//       NURV_FIELD(b, Id, "id").PrimaryKey();
//       NURV_FIELD(b, Mode, "mode");
//       NURV_FIELD(b, LastSeen, "lastSeen").Index("idx_nodes_last_seen");
//     }
//   };
//   db.Migrate<Node>();                         // create / add columns, indexes, keys
//   db.Create(node);                            // INSERT
//   db.Upsert(nodes);                           // INSERT … ON CONFLICT (pk) DO UPDATE, batches of 100
//   db.Copy(std::span<const Row>(rows));        // COPY, the bulk path
//   db.Replace<Row>(Query().Eq("account_id", id), rows);  // delete a scope, COPY its rows, one transaction
//   db.Updates(node);                           // sparse UPDATE by primary key
//   auto nodes = db.Find<Node>(Query().Eq("mode", "web").Order("\"id\"").Limit(10));
//   auto one = db.Take<Node>(Query().Eq("id", id));        // optional<Node>
//   auto first = db.First<Node>(Query());                  // RecordNotFound() when none
//   db.Delete<Node>(Query().Eq("id", id));       // soft when the record has SoftDelete
//   db.Transaction([&](Tx& tx) -> Status { … return Ok(); });
//
// Migration never drops anything; it alters a column only when the declared
// type, normalised (varchar(20) = character varying(20), decimal = numeric,
// timestamptz = timestamp with time zone, …), differs from the stored one,
// and never a primary-key column, so a second run changes nothing.
//
// Values are always bound parameters and identifiers always quoted. Records
// with a member BeforeCreate() (returning void or Status) have it called
// before every insert, those with AfterFind() after every read. Reads, updates and deletes skip softly deleted rows
// unless the Query says Unscoped(). Updates and deletes without conditions
// are refused unless the Query says AllRows().
//
// Failures are plain errors with the database's text ("ERROR: … (SQLSTATE
// 23505)"); storage code wraps them (nerr::DbError) where its contract says.
//
// Thread safety: a Db may be used (and copied) from any number of threads;
// a Tx or ConnSession belongs to the thread that runs it.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/pool.h"
#include "base/db/orm/query.h"
#include "base/db/orm/rows.h"
#include "base/db/orm/sql.h"
#include "base/db/orm/trace.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

class Tx;

// The program line that called a table operation, so the statement log can
// name it although the statements are issued inside this package. Kept per
// thread while the operation runs.
class CallSite {
 public:
  explicit CallSite(std::source_location where);
  ~CallSite();
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;
  // The innermost active call site of this thread, or null.
  static const std::source_location* Current();

 private:
  std::source_location where_;
  const CallSite* prev_;
};

// Records of one type laid out in memory: base, count and stride.
struct RecordSpan {
  void* base = nullptr;
  size_t count = 0;
  size_t stride = 0;
  void* at(size_t i) const { return static_cast<char*>(base) + i * stride; }
  template <class T>
  static RecordSpan Of(std::span<T> v) {
    return RecordSpan{const_cast<std::remove_const_t<T>*>(v.data()), v.size(), sizeof(T)};
  }
};

enum class InsertMode { kInsert, kUpsert, kDoNothing };

// The conflict rule of an upsert other than "on the primary key, overwrite
// every column": the unique columns that conflict, the columns the new row
// overwrites, and a condition on the stored row (a row it refuses is left
// alone, and the insert counts no row). The record takes back the stored
// row's key and creation time. Column names are checked against the record;
// the condition is the program's own SQL.
struct OnConflict {
  std::vector<std::string> columns;
  std::vector<std::string> update;
  Sql where;
};

// Rows per multi-row INSERT statement unless told otherwise.
inline constexpr size_t kInsertBatch = 100;

class Session {
 public:
  virtual ~Session() = default;

  // ---- statements written by hand ----
  // Runs one statement; '?' placeholders take args in order.
  template <class... A>
  Result<Rows> Exec(SqlText sql, const A&... args) {
    Sql s(sql.text);
    if constexpr (sizeof...(A) > 0) s = Sql(sql.text, args...);
    return Run(s, StmtKind::kRaw, {}, sql.where);
  }
  Result<Rows> Exec(const Sql& sql, std::source_location where = std::source_location::current()) {
    return Run(sql, StmtKind::kRaw, {}, where);
  }
  // A hand-written query decoded into records by column name.
  template <common::Described T, class... A>
  Result<std::vector<T>> Raw(SqlText sql, const A&... args) {
    auto rows = Exec(sql, args...);
    if (!rows) return Fail(rows.error());
    return Decode<T>(*rows);
  }
  template <common::Described T>
  static Result<std::vector<T>> Decode(const Rows& rows) {
    std::vector<T> out(rows.size());
    if (auto st = DecodeRows(common::DescOf<T>(), rows, RecordSpan::Of(std::span<T>(out))); !st) {
      return Fail(st.error());
    }
    // Records with a member AfterFind() see every row they are read into.
    if constexpr (requires(T& t) { t.AfterFind(); }) {
      for (auto& r : out) r.AfterFind();
    }
    return out;
  }

  // ---- schema ----
  template <common::Described... T>
  Status Migrate(std::source_location where = std::source_location::current()) {
    const common::RecordDesc* descs[] = {&common::DescOf<T>()...};
    return MigrateTables(descs, where);
  }
  Status MigrateTables(std::span<const common::RecordDesc* const> tables,
                       std::source_location where = std::source_location::current());

  // ---- writes ----
  template <common::Described T>
  Status Create(T& record, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Done(Write(std::span<T>(&record, 1), InsertMode::kInsert, kInsertBatch));
  }
  // Multi-row INSERTs of `batch` rows each, in one transaction.
  template <common::Described T>
  Status Create(std::vector<T>& records, size_t batch = kInsertBatch,
                std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Done(Write(std::span<T>(records), InsertMode::kInsert, batch));
  }
  // Insert, or on a primary-key conflict update every column but the key and
  // the creation time.
  template <common::Described T>
  Status Upsert(T& record, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Done(Write(std::span<T>(&record, 1), InsertMode::kUpsert, kInsertBatch));
  }
  template <common::Described T>
  Status Upsert(std::vector<T>& records, size_t batch = kInsertBatch,
                std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Done(Write(std::span<T>(records), InsertMode::kUpsert, batch));
  }
  // Insert, or on a conflict do what `on` says; answers the rows written.
  template <common::Described T>
  Result<int64_t> UpsertOn(T& record, const OnConflict& on,
                           std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Write(std::span<T>(&record, 1), InsertMode::kUpsert, kInsertBatch, &on);
  }
  // Insert unless the primary key exists; answers the rows inserted.
  template <common::Described T>
  Result<int64_t> CreateIfAbsent(T& record, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return Write(std::span<T>(&record, 1), InsertMode::kDoNothing, kInsertBatch);
  }
  // The bulk path: COPY of all rows in one statement. Rows are not changed:
  // empty creation/update times are written as now and empty fields with a
  // default take the default. `table` overrides the record's table.
  template <common::Described T>
  Status Copy(std::span<const T> rows, std::string_view table = {},
              std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return CopyRecords(common::DescOf<T>(), RecordSpan::Of(rows), table);
  }
  // Replaces a scope of stored rows in one transaction: DELETE the rows that
  // scope matches (for good, even on soft-deleted tables), then COPY rows.
  // A failure leaves the previous rows whole.
  template <common::Described T>
  Status Replace(const Query& scope, std::span<const T> rows,
                 std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return ReplaceRecords(common::DescOf<T>(), scope, RecordSpan::Of(rows));
  }

  // Sparse update of the row with the record's primary key (and the extra
  // conditions): every non-empty field is written, the update time stamped.
  // Answers the rows changed.
  template <common::Described T>
  Result<int64_t> Updates(const T& record, const Query& extra = {},
                          std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return SparseUpdate(common::DescOf<T>(), &record, extra);
  }
  // Writes the named columns of the rows `where` matches (and the update time).
  template <common::Described T>
  Result<int64_t> UpdateColumns(const Query& q, const std::vector<std::pair<std::string, SqlValue>>& columns,
                                std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return UpdateColumnsOf(common::DescOf<T>(), q, columns);
  }
  template <common::Described T, class V>
  Result<int64_t> UpdateColumn(const Query& q, std::string column, const V& value,
                               std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return UpdateColumnsOf(common::DescOf<T>(), q, {{std::move(column), Arg(value)}});
  }
  // Deletes the rows `where` matches; sets deleted_at instead on records that
  // declare SoftDelete (unless Unscoped). Answers the rows changed.
  template <common::Described T>
  Result<int64_t> Delete(const Query& q, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return DeleteOf(common::DescOf<T>(), q);
  }

  // ---- reads ----
  template <common::Described T>
  Result<std::vector<T>> Find(const Query& q = {}, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    auto rows = Select(common::DescOf<T>(), q);
    if (!rows) return Fail(rows.error());
    return Decode<T>(*rows);
  }
  // One row the query matches, in no defined order; nullopt when none.
  template <common::Described T>
  Result<std::optional<T>> Take(Query q, std::source_location where = std::source_location::current()) {
    q.Limit(1);
    auto v = Find<T>(q, where);
    if (!v) return Fail(v.error());
    if (v->empty()) return std::optional<T>();
    return std::optional<T>(std::move(v->front()));
  }
  // The first row by primary key; RecordNotFound() when none.
  template <common::Described T>
  Result<T> First(Query q, std::source_location where = std::source_location::current()) {
    q.Order(PrimaryKeyOrder(common::DescOf<T>())).Limit(1).ExpectRow();
    auto v = Find<T>(q, where);
    if (!v) return Fail(v.error());
    if (v->empty()) return Fail(RecordNotFound());
    return std::move(v->front());
  }
  template <common::Described T>
  Result<int64_t> Count(const Query& q = {}, std::source_location where = std::source_location::current()) {
    CallSite site(where);
    return CountOf(common::DescOf<T>(), q);
  }

  // ---- transactions ----
  // Runs fn in a transaction (a savepoint when already in one): committed
  // when fn succeeds, rolled back when it fails; fn's error is returned.
  virtual Status Transaction(const std::function<Status(Tx&)>& fn) = 0;
  virtual bool InTransaction() const = 0;
  bool DryRun() const;

  // ---- the erased operations behind the templates ----
  Result<int64_t> WriteRecords(const common::RecordDesc& d, RecordSpan records, InsertMode mode, size_t batch,
                               const OnConflict* on = nullptr);
  Status CopyRecords(const common::RecordDesc& d, RecordSpan rows, std::string_view table = {});
  Status ReplaceRecords(const common::RecordDesc& d, const Query& scope, RecordSpan rows);
  Result<int64_t> SparseUpdate(const common::RecordDesc& d, const void* record, const Query& extra);
  Result<int64_t> UpdateColumnsOf(const common::RecordDesc& d, const Query& where,
                                  const std::vector<std::pair<std::string, SqlValue>>& columns);
  Result<int64_t> DeleteOf(const common::RecordDesc& d, const Query& where);
  Result<Rows> Select(const common::RecordDesc& d, const Query& q);
  Result<int64_t> CountOf(const common::RecordDesc& d, const Query& q);
  static Status DecodeRows(const common::RecordDesc& d, const Rows& rows, RecordSpan out);
  static Sql PrimaryKeyOrder(const common::RecordDesc& d);

  // Runs one statement and reports it to the logger and plugins.
  Result<Rows> Run(const Sql& sql, StmtKind kind, std::string_view table,
                   std::source_location where = std::source_location::current());
  // The same for a read that expects a row (see Query::ExpectRow).
  Result<Rows> Run(const Sql& sql, StmtKind kind, std::string_view table, std::source_location where,
                   bool expect_row);

  static Status Done(const Result<int64_t>& r) {
    if (!r) return Fail(r.error());
    return Ok();
  }

  struct Core;  // shared by a handle, its transactions and connections
  Core& core() const { return *core_; }

 protected:
  explicit Session(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  // Runs fn on a connection: the session's own, or one lent by the pool.
  virtual Status WithConn(const std::function<Status(Pool::Conn&)>& fn) = 0;
  // Hands a finished statement to the logger and the plugins.
  void Report(const StmtTrace& t);

  std::shared_ptr<Core> core_;

 private:
  template <class T>
  Result<int64_t> Write(std::span<T> records, InsertMode mode, size_t batch, const OnConflict* on = nullptr) {
    // Records that declare kUpsertOnInsert replace the row of their key.
    if constexpr (requires { T::kUpsertOnInsert; }) {
      if (T::kUpsertOnInsert && mode == InsertMode::kInsert) mode = InsertMode::kUpsert;
    }
    for (auto& r : records) {
      if constexpr (requires { { r.BeforeCreate() } -> std::same_as<Status>; }) {
        if (auto st = r.BeforeCreate(); !st) return Fail(st.error());
      } else if constexpr (requires { r.BeforeCreate(); }) {
        r.BeforeCreate();
      }
    }
    const auto& d = common::DescOf<T>();
    if (mode == InsertMode::kUpsert && on == nullptr && records.size() > 1) {
      // One statement may not update a row twice: of records with the same
      // key the last one is written.
      auto keep = LastOfEachKey(d, RecordSpan::Of(records));
      if (keep.size() < records.size()) {
        std::vector<T> unique;
        unique.reserve(keep.size());
        for (size_t i : keep) unique.push_back(records[i]);
        auto out = WriteRecords(d, RecordSpan::Of(std::span<T>(unique)), mode, batch);
        for (size_t k = 0; k < keep.size(); ++k) records[keep[k]] = std::move(unique[k]);
        return out;
      }
    }
    return WriteRecords(d, RecordSpan::Of(records), mode, batch, on);
  }
  // The positions of the last record of each primary key, in order.
  static std::vector<size_t> LastOfEachKey(const common::RecordDesc& d, RecordSpan records);

  friend class Tx;
  friend class Db;
  friend class ConnSession;
};

// A handle: a connection pool with its statement logger, plugins and the
// migrator's index cache. Copies share all of that.
struct DbOptions {
  std::string name;                          // logical database name, for messages
  bool dry_run = false;                      // build statements, run none
  std::shared_ptr<StatementLogger> logger;   // may be null
};

class Db : public Session {
 public:
  using Options = DbOptions;
  Db();  // a handle over nothing: every statement fails
  // Opens a new pool (and checks the server).
  static Result<Db> Open(std::string_view conn_string, Options options = {});
  // A new handle over an existing pool, with its own index cache.
  static Db Over(std::shared_ptr<Pool> pool, Options options = {});

  // Attaches a plugin; refused when one of the same name is attached.
  Status Use(std::shared_ptr<DbPlugin> plugin);
  const std::shared_ptr<Pool>& pool() const;
  const std::string& name() const;

  Status Transaction(const std::function<Status(Tx&)>& fn) override;
  bool InTransaction() const override { return false; }
  // A connection of the pool held until the ConnSession ends.
  Result<std::unique_ptr<class ConnSession>> Conn();
  // Closes the pool (shared pools too).
  void Close();

 protected:
  Status WithConn(const std::function<Status(Pool::Conn&)>& fn) override;
};

// Statements in one transaction, on one connection.
class Tx : public Session {
 public:
  Status Transaction(const std::function<Status(Tx&)>& fn) override;
  bool InTransaction() const override { return true; }

  Tx(std::shared_ptr<Core> core, Pool::Conn* conn, int depth);

 protected:
  Status WithConn(const std::function<Status(Pool::Conn&)>& fn) override;

 private:
  Pool::Conn* conn_;
  int depth_;
};

// Autocommit statements on one dedicated connection (session settings and
// advisory locks stay with it). Gives the connection back when destroyed.
class ConnSession : public Session {
 public:
  ConnSession(std::shared_ptr<Core> core, Pool::Conn* conn);
  ~ConnSession() override;
  // Closes the connection instead of handing it back to the pool, for a
  // session whose settings or locks could not be put back.
  void Discard();
  Status Transaction(const std::function<Status(Tx&)>& fn) override;
  bool InTransaction() const override { return false; }

 protected:
  Status WithConn(const std::function<Status(Pool::Conn&)>& fn) override;

 private:
  Pool::Conn* conn_;
};

// The normalised form of a column type, as both the declaration and the
// catalogue are compared: "varchar(20)" and "character varying(20)" agree.
std::string NormalizeSqlType(std::string_view type);

}  // namespace nurv::base
