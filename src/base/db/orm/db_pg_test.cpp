#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/db/orm/db.h"
#include "base/db/orm/db_internal.h"
#include "base/db/orm/scope.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

using common::RecordBuilder;
using common::Time;

// A small table with most column features.
struct Item {
  std::string Id;
  std::string UserID;
  std::string Name;
  double Cost = 0;
  bool Active = false;
  std::string Language;
  std::vector<std::string> Tags;
  std::optional<int64_t> Rank;
  Time CreatedAt{};
  Time UpdatedAt{};
  static void Describe(RecordBuilder<Item>& b) {
    b.Table("items");
    NURV_FIELD(b, CreatedAt, "createdAt").CreateTime();
    NURV_FIELD(b, UpdatedAt, "updatedAt").UpdateTime();
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, UserID, "userId").Index();
    NURV_FIELD(b, Name, "name").Index("idx_items_user_name");
    NURV_FIELD(b, Cost, "cost").Type("decimal");
    NURV_FIELD(b, Active, "active");
    NURV_FIELD(b, Language, "language").Default("'en'");
    NURV_FIELD(b, Tags, "tags");
    NURV_FIELD(b, Rank, "rank");
  }
};

// The same table one release later: one more column, one more index.
struct ItemV2 {
  Item Base;
  std::string Region;
  static void Describe(RecordBuilder<ItemV2>& b) {
    b.Table("items");
    NURV_EMBED(b, Base);
    NURV_FIELD(b, Region, "region").Type("varchar(20)").Index();
  }
};

// Soft-deleted, with an identity key and a foreign key to items.
struct Note {
  int64_t Id = 0;
  std::string ItemID;
  std::string Text;
  std::optional<Time> DeletedAt;
  static void Describe(RecordBuilder<Note>& b) {
    b.Table("notes");
    NURV_FIELD(b, Id, "id").PrimaryKey().AutoIncrement();
    NURV_FIELD(b, ItemID, "itemId").NotNull().Index();
    NURV_FIELD(b, Text, "text");
    NURV_FIELD(b, DeletedAt, "deletedAt").SoftDelete().Index();
    b.ForeignKey("fk_notes_item", {"item_id"}, "items", {"id"}, "CASCADE");
  }
};

struct Catalogue {
  std::string text;
};

// Columns, types, defaults, indexes and constraints of the public schema.
std::string DumpCatalogue(Db& db) {
  auto r = db.Exec(
      "SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || coalesce(column_default, '') "
      "FROM information_schema.columns WHERE table_schema = 'public' "
      "UNION ALL SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' "
      "UNION ALL SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
      "WHERE connamespace = 'public'::regnamespace ORDER BY 1");
  EXPECT_TRUE(r) << r.error().Text();
  std::string out;
  for (size_t i = 0; r && i < r->size(); ++i) out += std::string(r->Text(i, 0)) + "\n";
  return out;
}

// Counts the statements that reach the server, by kind of text.
class CountingLogger : public StatementLogger {
 public:
  void Trace(const StmtTrace& t) override {
    std::lock_guard lk(mu);
    std::string s(t.sql);
    if (s.starts_with("ALTER") || s.starts_with("CREATE")) ++ddl;
    if (s.find("pg_indexes") != std::string::npos) ++index_queries;
    statements.push_back(s);
    callers.push_back(std::string(t.where.file_name()) + ":" + std::to_string(t.where.line()));
    not_found.push_back(t.not_found && t.error != nullptr);
  }
  std::mutex mu;
  int ddl = 0;
  int index_queries = 0;
  std::vector<std::string> statements;
  std::vector<std::string> callers;
  std::vector<bool> not_found;
};

// A table in a schema of its own.
struct Cost {
  std::string Id;
  double Amount = 0;
  static void Describe(RecordBuilder<Cost>& b) {
    b.Table("reporting.costs");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, Amount, "amount").Index();
  }
};

class DbPg : public ::testing::Test {
 protected:
  void SetUp() override {
    logger = std::make_shared<CountingLogger>();
    auto d = Db::Open(tdb.dsn(), DbOptions{"test", false, logger});
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
  }
  testing::TestDatabase tdb;
  std::shared_ptr<CountingLogger> logger;
  Db db;
};

TEST_F(DbPg, RunsStatementsWithBoundValues) {
  auto r = db.Exec("SELECT ?::int + 1, ?::text, ?::int IS NULL", 41, "it's", std::optional<int>());
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Text(0, 0), "42");
  EXPECT_EQ(r->Text(0, 1), "it's");
  EXPECT_EQ(r->Text(0, 2), "t");
  auto bad = db.Exec("SELECT * FROM missing_table");
  ASSERT_FALSE(bad);
  EXPECT_EQ(SqlState(bad.error()), "42P01");
}

TEST_F(DbPg, MigratingTwiceChangesNothing) {
  ASSERT_TRUE(db.Migrate<Item>());
  ASSERT_TRUE(db.Migrate<Note>());
  std::string first = DumpCatalogue(db);
  EXPECT_NE(first.find("idx_items_user_id"), std::string::npos) << first;
  EXPECT_NE(first.find("fk_notes_item FOREIGN KEY (item_id) REFERENCES items(id) ON DELETE CASCADE"),
            std::string::npos)
      << first;
  logger->ddl = 0;
  // A new handle over the same database: nothing cached, still no DDL.
  auto other = Db::Open(tdb.dsn(), DbOptions{"other", false, logger});
  ASSERT_TRUE(other);
  ASSERT_TRUE((other->Migrate<Item, Note>()));
  EXPECT_EQ(logger->ddl, 0);
  EXPECT_EQ(DumpCatalogue(db), first);
}

TEST_F(DbPg, AddedColumnAndIndexAreMigrated) {
  ASSERT_TRUE(db.Migrate<Item>());
  Item it;
  it.Id = "i1";
  ASSERT_TRUE(db.Create(it));
  ASSERT_TRUE(db.Migrate<ItemV2>());
  auto r = db.Exec(
      "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'items'::regclass AND attname = "
      "'region'");
  ASSERT_TRUE(r && r->size() == 1);
  EXPECT_EQ(r->Text(0, 0), "character varying(20)");
  auto rows = db.Find<ItemV2>(Query().Eq("id", "i1"));
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ(rows->front().Region, "");
  logger->ddl = 0;
  ASSERT_TRUE(db.Migrate<ItemV2>());
  EXPECT_EQ(logger->ddl, 0);
}

TEST_F(DbPg, ChangedTypeIsAlteredOnce) {
  ASSERT_TRUE(db.Exec("CREATE TABLE items (id text PRIMARY KEY, cost bigint, region text)"));
  ASSERT_TRUE(db.Migrate<ItemV2>());
  auto r = db.Exec(
      "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'items'::regclass "
      "AND attname IN ('cost', 'region') ORDER BY 1");
  ASSERT_TRUE(r && r->size() == 2);
  EXPECT_EQ(r->Text(0, 1), "numeric");
  EXPECT_EQ(r->Text(1, 1), "character varying(20)");
  logger->ddl = 0;
  ASSERT_TRUE(db.Migrate<ItemV2>());
  EXPECT_EQ(logger->ddl, 0);
}

TEST_F(DbPg, IndexNamesAreLoadedOncePerTable) {
  ASSERT_TRUE(db.Migrate<ItemV2>());
  auto loads = db.core().index_cache.loads();
  logger->index_queries = 0;
  ASSERT_TRUE(db.Migrate<ItemV2>());  // three declared indexes, one catalogue query
  EXPECT_EQ(logger->index_queries, 1);
  EXPECT_EQ(db.core().index_cache.loads(), loads + 1);
  ASSERT_TRUE(db.Migrate<ItemV2>());  // within 60 s: none
  EXPECT_EQ(logger->index_queries, 1);
}

TEST_F(DbPg, InsertFillsStampsDefaultsAndKeys) {
  ASSERT_TRUE((db.Migrate<Item, Note>()));
  Item it;
  it.Id = "i1";
  it.UserID = "u1";
  it.Tags = {"a", "b"};
  ASSERT_TRUE(db.Create(it));
  EXPECT_EQ(it.Language, "en");
  EXPECT_NE(it.CreatedAt, Time{});
  EXPECT_EQ(it.CreatedAt, it.UpdatedAt);
  Note n;
  n.ItemID = "i1";
  n.Text = "first";
  ASSERT_TRUE(db.Create(n));
  EXPECT_GT(n.Id, 0);
  auto got = db.First<Item>(Query().Eq("id", "i1"));
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->Tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(got->CreatedAt, it.CreatedAt);
  EXPECT_FALSE(got->Rank.has_value());
  auto none = db.First<Item>(Query().Eq("id", "nope"));
  ASSERT_FALSE(none);
  EXPECT_TRUE(IsRecordNotFound(none.error()));
  auto taken = db.Take<Item>(Query().Eq("id", "nope"));
  ASSERT_TRUE(taken);
  EXPECT_FALSE(taken->has_value());
}

TEST_F(DbPg, BatchedInsertUpsertAndTheFailingBatch) {
  ASSERT_TRUE(db.Migrate<Item>());
  std::vector<Item> items(250);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].Id = "i" + std::to_string(i);
    items[i].Cost = static_cast<double>(i);
  }
  ASSERT_TRUE(db.Create(items));
  EXPECT_EQ(*db.Count<Item>(), 250);
  for (auto& it : items) it.Cost += 1000;
  items.resize(120);
  ASSERT_TRUE(db.Upsert(items));
  EXPECT_EQ(*db.Count<Item>(Query().Where("cost >= ?", 1000)), 120);

  // A duplicate key in the second group: nothing of the call is stored and
  // the error names the group.
  std::vector<Item> more(150);
  for (size_t i = 0; i < more.size(); ++i) more[i].Id = "n" + std::to_string(i);
  more[130].Id = "n1";
  auto st = db.Create(more);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("batch 2 (rows 101-150)"), std::string::npos) << st.error().Text();
  EXPECT_EQ(SqlState(st.error()), "23505");
  EXPECT_EQ(*db.Count<Item>(Query().Where("id LIKE 'n%'")), 0);
}

TEST_F(DbPg, CopyAndReplaceScope) {
  ASSERT_TRUE(db.Migrate<Item>());
  std::vector<Item> rows(300);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].Id = "c" + std::to_string(i);
    rows[i].UserID = i % 2 ? "odd" : "even";
    rows[i].Name = "tab\there\nnew line \\ back";
    rows[i].Tags = {"x"};
  }
  ASSERT_TRUE(db.Copy(std::span<const Item>(rows)));
  auto got = db.Find<Item>(Query().Eq("id", "c7"));
  ASSERT_TRUE(got && got->size() == 1);
  EXPECT_EQ(got->front().Name, rows[7].Name);
  EXPECT_EQ(got->front().Language, "en");  // the default of an empty field
  EXPECT_NE(got->front().CreatedAt, Time{});

  std::vector<Item> fresh(2);
  fresh[0].Id = "r0";
  fresh[0].UserID = "odd";
  fresh[1].Id = "r1";
  fresh[1].UserID = "odd";
  ASSERT_TRUE(db.Replace<Item>(Query().Eq("user_id", "odd"), std::span<const Item>(fresh)));
  EXPECT_EQ(*db.Count<Item>(Query().Eq("user_id", "odd")), 2);
  EXPECT_EQ(*db.Count<Item>(Query().Eq("user_id", "even")), 150);

  // A failing copy leaves the previous rows whole and names the row group.
  std::vector<Item> dup(260);
  for (size_t i = 0; i < dup.size(); ++i) {
    dup[i].Id = "d" + std::to_string(i);
    dup[i].UserID = "even";
  }
  dup[205].Id = "d3";
  auto st = db.Replace<Item>(Query().Eq("user_id", "even"), std::span<const Item>(dup));
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("batch 3 (rows 201-260)"), std::string::npos) << st.error().Text();
  EXPECT_EQ(*db.Count<Item>(Query().Eq("user_id", "even")), 150);
  // A scope without conditions is refused rather than clearing the table.
  EXPECT_FALSE(db.Replace<Item>(Query(), std::span<const Item>(fresh)));
}

TEST_F(DbPg, SparseUpdateWritesOnlyNonEmptyFields) {
  ASSERT_TRUE(db.Migrate<Item>());
  Item it;
  it.Id = "i1";
  it.UserID = "u1";
  it.Name = "old";
  it.Cost = 5;
  ASSERT_TRUE(db.Create(it));
  Item patch;
  patch.Id = "i1";
  patch.Name = "new";
  auto n = db.Updates(patch);
  ASSERT_TRUE(n) << n.error().Text();
  EXPECT_EQ(*n, 1);
  auto got = db.First<Item>(Query().Eq("id", "i1"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "new");
  EXPECT_EQ(got->UserID, "u1");
  EXPECT_EQ(got->Cost, 5);
  EXPECT_GE(got->UpdatedAt, it.UpdatedAt);
  EXPECT_EQ(got->CreatedAt, it.CreatedAt);
  auto cleared = db.UpdateColumn<Item>(Query().Eq("id", "i1"), "name", "");
  ASSERT_TRUE(cleared && *cleared == 1);
  EXPECT_EQ(db.First<Item>(Query().Eq("id", "i1"))->Name, "");
  EXPECT_FALSE(db.UpdateColumn<Item>(Query().Eq("id", "i1"), "no_such_column", 1));
  EXPECT_FALSE(db.UpdateColumn<Item>(Query(), "name", "x"));
}

TEST_F(DbPg, SoftDeleteHidesRowsFromReadsUpdatesAndDeletes) {
  ASSERT_TRUE((db.Migrate<Item, Note>()));
  Item it;
  it.Id = "i1";
  ASSERT_TRUE(db.Create(it));
  std::vector<Note> notes(3);
  for (size_t i = 0; i < notes.size(); ++i) {
    notes[i].ItemID = "i1";
    notes[i].Text = "n" + std::to_string(i);
  }
  ASSERT_TRUE(db.Create(notes));
  auto del = db.Delete<Note>(Query().Eq("id", notes[0].Id));
  ASSERT_TRUE(del && *del == 1);
  EXPECT_EQ(*db.Count<Note>(), 2);
  EXPECT_EQ(*db.Count<Note>(Query().Unscoped()), 3);
  EXPECT_EQ(db.Find<Note>(Query().Order("\"id\""))->front().Text, "n1");
  // A second delete and an update of the deleted row change nothing.
  EXPECT_EQ(*db.Delete<Note>(Query().Eq("id", notes[0].Id)), 0);
  Note patch;
  patch.Id = notes[0].Id;
  patch.Text = "changed";
  EXPECT_EQ(*db.Updates(patch), 0);
  auto raw = db.Exec("SELECT text, deleted_at IS NOT NULL FROM notes WHERE id = ?", notes[0].Id);
  ASSERT_TRUE(raw && raw->size() == 1);
  EXPECT_EQ(raw->Text(0, 0), "n0");
  EXPECT_EQ(raw->Text(0, 1), "t");
  // Unscoped deletes for good.
  EXPECT_EQ(*db.Delete<Note>(Query().Eq("id", notes[0].Id).Unscoped()), 1);
  EXPECT_EQ(*db.Count<Note>(Query().Unscoped()), 2);
  EXPECT_FALSE(db.Delete<Note>(Query()));
}

TEST_F(DbPg, ListConditionsBindOneArray) {
  ASSERT_TRUE(db.Migrate<Item>());
  std::vector<Item> items(3);
  items[0].Id = "a'1";
  items[1].Id = "b,2";
  items[2].Id = "c";
  ASSERT_TRUE(db.Create(items));
  EXPECT_EQ(*db.Count<Item>(Query().In("id", std::vector<std::string>{"a'1", "b,2"})), 2);
  EXPECT_EQ(*db.Count<Item>(Query().In("id", std::vector<std::string>{})), 0);
  std::vector<std::string> many(70000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = "x" + std::to_string(i);
  many.back() = "c";
  EXPECT_EQ(*db.Count<Item>(Query().In("id", many)), 1);
}

TEST_F(DbPg, TransactionsRollBackAndNest) {
  ASSERT_TRUE(db.Migrate<Item>());
  auto st = db.Transaction([&](Tx& tx) -> Status {
    Item a;
    a.Id = "t1";
    if (auto s = tx.Create(a); !s) return s;
    // The inner failure rolls back to its savepoint only.
    auto inner = tx.Transaction([&](Tx& t2) -> Status {
      Item b;
      b.Id = "t2";
      if (auto s = t2.Create(b); !s) return s;
      return Fail(Error::Plain("inner failed"));
    });
    EXPECT_FALSE(inner);
    return Ok();
  });
  ASSERT_TRUE(st) << st.error().Text();
  EXPECT_EQ(*db.Count<Item>(), 1);
  auto failed = db.Transaction([&](Tx& tx) -> Status {
    Item a;
    a.Id = "t3";
    if (auto s = tx.Create(a); !s) return s;
    return Fail(Error::Plain("no"));
  });
  EXPECT_FALSE(failed);
  EXPECT_EQ(*db.Count<Item>(), 1);
}

TEST_F(DbPg, StatementLogNamesTheCallingLine) {
  ASSERT_TRUE(db.Migrate<Item>());
  logger->callers.clear();
  int line = __LINE__ + 1;
  ASSERT_TRUE(db.Count<Item>());
  ASSERT_EQ(logger->callers.size(), 1u);
  EXPECT_TRUE(logger->callers[0].ends_with("db_pg_test.cpp:" + std::to_string(line))) << logger->callers[0];
  logger->callers.clear();
  std::vector<Item> items(2);
  items[0].Id = "a";
  items[1].Id = "b";
  line = __LINE__ + 1;
  ASSERT_TRUE(db.Create(items, 1));  // two statements inside a transaction
  ASSERT_EQ(logger->callers.size(), 2u);
  for (const auto& c : logger->callers) EXPECT_TRUE(c.ends_with(":" + std::to_string(line))) << c;
}

// The statement log can tell a read that found no row from a failure, so
// its option to leave those out has something to act on.
TEST_F(DbPg, AFirstThatFindsNothingIsLoggedAsNotFound) {
  ASSERT_TRUE(db.Migrate<Item>());
  logger->not_found.clear();
  auto none = db.First<Item>(Query().Eq("id", "missing"));
  ASSERT_FALSE(none);
  EXPECT_TRUE(IsRecordNotFound(none.error()));
  ASSERT_EQ(logger->not_found.size(), 1u);
  EXPECT_TRUE(logger->not_found[0]);
  logger->not_found.clear();
  ASSERT_TRUE(db.Find<Item>(Query().Eq("id", "missing")));
  ASSERT_TRUE(db.Take<Item>(Query().Eq("id", "missing")));
  EXPECT_EQ(logger->not_found, (std::vector<bool>{false, false}));
}

TEST_F(DbPg, SchemaQualifiedTables) {
  ASSERT_TRUE(db.Exec("CREATE SCHEMA reporting"));
  auto st = db.Migrate<Cost>();
  ASSERT_TRUE(st) << st.error().Text();
  Cost c{"c1", 2.5};
  ASSERT_TRUE(db.Create(c));
  EXPECT_EQ(db.First<Cost>(Query())->Amount, 2.5);
  auto r = db.Exec("SELECT count(*) FROM pg_indexes WHERE schemaname = 'reporting' AND indexname = ?",
                   "idx_costs_amount");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(0, 0), "1");
  logger->ddl = 0;
  ASSERT_TRUE(db.Migrate<Cost>());
  EXPECT_EQ(logger->ddl, 0);
}

struct Res {
  std::string Id;
  std::string Nrn;
  std::string Region;
  double Cost = 0;
  static void Describe(RecordBuilder<Res>& b) {
    b.Table("res");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, Nrn, "nrn");
    NURV_FIELD(b, Region, "region");
    NURV_FIELD(b, Cost, "cost");
  }
};

TEST_F(DbPg, PagingSearchAndColumnFilters) {
  ASSERT_TRUE(db.Migrate<Res>());
  std::vector<Res> rows = {
      {"r1", "nrn:a_b", "it's", 1},  {"r2", "nrn:axb", "c,d", 1},   {"r3", "nrn:a%b", "plain", 0.001},
      {"r4", "nrn:A_B:x", "plain", 5}, {"r5", "nrn:other", "it's", 2},
  };
  ASSERT_TRUE(db.Create(rows));

  // Pages with a unique tie-break cover every row once.
  std::vector<std::string> seen;
  for (int64_t page = 1; page <= 3; ++page) {
    DbPaginator p{2, page};
    auto got = db.Find<Res>(Query().Order("\"cost\" DESC, \"id\"").Apply(p.ToScope()));
    ASSERT_TRUE(got);
    for (const auto& r : *got) seen.push_back(r.Id);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"r4", "r5", "r1", "r2", "r3"}));
  EXPECT_TRUE(db.Find<Res>(Query().Apply(DbPaginator{2, 4}.ToScope()))->empty());

  // The search matches % and _ literally, ignoring case.
  DbScope scope;
  scope.GlobalFilter = DbGlobalFilter{" a_b "};
  auto found = db.Find<Res>(Query().Apply(NrnSearch(&scope)).Order("\"id\""));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].Id, "r1");
  EXPECT_EQ((*found)[1].Id, "r4");

  // Filter values bind unchanged; unknown ids are ignored; an empty list matches nothing.
  std::map<std::string, Sql> columns = {{"region", Sql("region")}};
  scope.ColumnFilters = R"([{"id":"REGION","value":["it's","c,d"]},{"id":"cost; DROP TABLE res","value":["1"]}])";
  Query q;
  for (auto& c : ColumnFilterConditions(scope, columns)) q.Where(c);
  EXPECT_EQ(*db.Count<Res>(q), 3);
  scope.ColumnFilters = R"([{"id":"region","value":[]}])";
  Query none;
  for (auto& c : ColumnFilterConditions(scope, columns)) none.Where(c);
  EXPECT_EQ(*db.Count<Res>(none), 0);
  DbColumnFilter empty{"region", {}};
  Sql in("SELECT count(*) FROM res WHERE region IN (");
  in.Add(empty.ToValueSql()).Add(")");
  auto r = db.Exec(in);
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Text(0, 0), "0");

  // Ascending amount order puts amounts below 0.005 last.
  DbScope asc;
  asc.Sort = DbSort{"cost", false};
  auto ordered = db.Find<Res>(Query().Order(AmountOrder(&asc, "\"cost\"")).Order("\"id\""));
  ASSERT_TRUE(ordered) << ordered.error().Text();
  EXPECT_EQ(ordered->back().Id, "r3");
  EXPECT_EQ(ordered->front().Id, "r1");
}

TEST_F(DbPg, DryRunRunsNothing) {
  auto dry = Db::Open(tdb.dsn(), DbOptions{"dry", true, logger});
  ASSERT_TRUE(dry);
  ASSERT_TRUE(dry->Migrate<Item>());
  auto r = db.Exec("SELECT to_regclass('items') IS NULL");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(0, 0), "t");
}

TEST_F(DbPg, PoolLimitsWaitForAConnection) {
  db.pool()->SetMaxOpenConns(1);
  std::thread other([&] { EXPECT_TRUE(db.Exec("SELECT pg_sleep(0.2)")); });
  EXPECT_TRUE(db.Exec("SELECT 1"));
  other.join();
  auto stats = db.pool()->Stats();
  EXPECT_LE(stats.open, 1);
  EXPECT_EQ(stats.max_open, 1);
}

TEST_F(DbPg, SearchPathIsSetOnEveryConnection) {
  ASSERT_TRUE(db.Exec("CREATE SCHEMA tenant_a"));
  auto t = Db::Open(tdb.dsn() + " search_path=tenant_a TimeZone=Asia/Shanghai");
  ASSERT_TRUE(t) << t.error().Text();
  ASSERT_TRUE(t->Migrate<Item>());
  auto r = db.Exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'tenant_a' AND tablename = 'items'");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(0, 0), "1");
  auto tz = t->Exec("SHOW timezone");
  ASSERT_TRUE(tz);
  EXPECT_EQ(tz->Text(0, 0), "Asia/Shanghai");
}

// Times at their edges, read back through every session time zone.
struct Stamp {
  std::string Id;
  Time At;
  std::optional<Time> Maybe;
  static void Describe(RecordBuilder<Stamp>& b) {
    b.Table("stamps");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, At, "at");
    NURV_FIELD(b, Maybe, "maybe");
  }
};

TEST_F(DbPg, TheZeroTimeRoundTripsInEveryTimeZone) {
  ASSERT_TRUE(db.Migrate<Stamp>());
  const Time kSome = *common::ParseTime("2024-03-01T12:34:56.789Z");
  for (const char* tz : {"UTC", "Asia/Shanghai", "America/St_Johns"}) {
    auto t = Db::Open(tdb.dsn() + " TimeZone=" + tz);
    ASSERT_TRUE(t) << t.error().Text();
    std::string id = std::string("s-") + tz;
    Stamp zero{id, Time{}, Time{}};
    ASSERT_TRUE(t->Create(zero)) << tz;
    Stamp some{id + "-2", kSome, std::nullopt};
    ASSERT_TRUE(t->Create(some)) << tz;
    auto back = t->First<Stamp>(Query().Eq("id", id));
    ASSERT_TRUE(back) << tz << ": " << back.error().Text();
    EXPECT_TRUE(back->At.IsZero()) << tz << " " << common::FormatTime(back->At);
    ASSERT_TRUE(back->Maybe.has_value());
    EXPECT_TRUE(back->Maybe->IsZero()) << tz;
    auto back2 = t->First<Stamp>(Query().Eq("id", id + "-2"));
    ASSERT_TRUE(back2) << tz << ": " << back2.error().Text();
    EXPECT_EQ(back2->At, kSome) << tz;
    EXPECT_FALSE(back2->Maybe.has_value());
    // Stored as the zero instant, whatever zone wrote it.
    auto r = db.Exec("SELECT count(*) FROM stamps WHERE id = ? AND at = '0001-01-01T00:00:00Z'", id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(0, 0), "1") << tz;
  }
}

// Counts what it observes; one of many registered while statements run.
class CountingPlugin : public DbPlugin {
 public:
  explicit CountingPlugin(std::string name) : name_(std::move(name)) {}
  std::string_view Name() const override { return name_; }
  void Observe(const StmtTrace&) override { seen.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int64_t> seen{0};

 private:
  std::string name_;
};

TEST_F(DbPg, PluginsRegisteredWhileStatementsRun) {
  std::atomic<bool> done{false};
  std::vector<std::thread> runners;
  for (int i = 0; i < 4; ++i) {
    runners.emplace_back([&] {
      while (!done.load()) EXPECT_TRUE(db.Exec("SELECT 1"));
    });
  }
  std::vector<std::shared_ptr<CountingPlugin>> plugins;
  for (int i = 0; i < 200; ++i) {
    plugins.push_back(std::make_shared<CountingPlugin>("p" + std::to_string(i)));
    ASSERT_TRUE(db.Use(plugins.back()));
  }
  EXPECT_FALSE(db.Use(std::make_shared<CountingPlugin>("p0")));
  done = true;
  for (auto& t : runners) t.join();
  ASSERT_TRUE(db.Exec("SELECT 1"));
  EXPECT_GE(plugins.back()->seen.load(), 1);
}

// Columns with defaults, of the kinds whose empty value is a value.
struct Rule {
  std::string Id;
  bool IsEnabled = false;
  int64_t Limit = 0;
  std::string Lang;
  static void Describe(RecordBuilder<Rule>& b) {
    b.Table("rules");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, IsEnabled, "isEnabled").Default("true");
    NURV_FIELD(b, Limit, "limit").Default("5");
    NURV_FIELD(b, Lang, "lang").Default("'en'");
  }
};

TEST_F(DbPg, ADefaultNeverReplacesAValueTheCallerSet) {
  ASSERT_TRUE(db.Migrate<Rule>());
  Rule off{"r1", false, 0, ""};
  ASSERT_TRUE(db.Create(off));
  EXPECT_EQ(off.Lang, "en");  // empty text is unset: the default fills it
  std::vector<Rule> batch{{"r2", false, 0, ""}, {"r3", true, 7, "fr"}};
  ASSERT_TRUE(db.Create(batch));
  std::vector<Rule> copied{{"r4", false, 0, ""}};
  ASSERT_TRUE(db.Copy(std::span<const Rule>(copied)));
  for (const char* id : {"r1", "r2", "r4"}) {
    auto r = db.First<Rule>(Query().Eq("id", id));
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_FALSE(r->IsEnabled) << id;
    EXPECT_EQ(r->Limit, 0) << id;
    EXPECT_EQ(r->Lang, "en") << id;
  }
  auto r3 = db.First<Rule>(Query().Eq("id", "r3"));
  ASSERT_TRUE(r3);
  EXPECT_TRUE(r3->IsEnabled);
  EXPECT_EQ(r3->Limit, 7);
  EXPECT_EQ(r3->Lang, "fr");
  // Rows written without the column (by hand, or before it existed) get the default.
  ASSERT_TRUE(db.Exec("INSERT INTO rules (id) VALUES ('r5')"));
  auto r5 = db.First<Rule>(Query().Eq("id", "r5"));
  ASSERT_TRUE(r5);
  EXPECT_TRUE(r5->IsEnabled);
  EXPECT_EQ(r5->Limit, 5);
}

}  // namespace
}  // namespace nurv::base
