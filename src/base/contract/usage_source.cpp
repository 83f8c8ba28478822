#include "base/contract/usage_source.h"

#include <fmt/format.h>

#include <charconv>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "common/json_in.h"

namespace nurv::base {

// The request's read snapshot: one pooled connection in a read-only
// REPEATABLE READ transaction, until the scope closes.
class UsageSnapshot {
 public:
  std::mutex mu;                       // one statement at a time
  std::unique_ptr<ConnSession> conn;   // guarded by mu; null once closed
  const Pool* pool = nullptr;          // the pool it came from
  int64_t cursors = 0;                 // guarded by mu

  Result<Rows> Exec(const Sql& sql) {
    std::lock_guard<std::mutex> lock(mu);
    if (!conn) return Fail(Error::Plain("usage detail snapshot is closed"));
    return conn->Exec(sql);
  }
  std::string NewCursor() {
    std::lock_guard<std::mutex> lock(mu);
    return fmt::format("nurv_usage_src_{}", ++cursors);
  }
};

namespace {

constexpr size_t kLoadBatch = 200;
constexpr char kLocatorSep = '\x1f';

Result<std::shared_ptr<UsageSnapshot>> SnapshotOf(UsageDetailScope& scope, Db& db) {
  auto made = scope.Once([&]() -> Result<std::shared_ptr<void>> {
    auto conn = db.Conn();
    if (!conn) return Fail(conn.error());
    auto snap = std::make_shared<UsageSnapshot>();
    snap->conn = std::move(*conn);
    snap->pool = db.pool().get();
    if (auto st = snap->conn->Exec(Sql("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")); !st) {
      return Fail(st.error());
    }
    scope.Add([snap] {
      std::lock_guard<std::mutex> lock(snap->mu);
      if (!snap->conn) return;
      (void)snap->conn->Exec(Sql("ROLLBACK"));  // a failed rollback ends with the connection
      snap->conn.reset();
    });
    return std::shared_ptr<void>(snap);
  });
  if (!made) return Fail(made.error());
  auto snap = std::static_pointer_cast<UsageSnapshot>(*made);
  if (snap->pool != db.pool().get()) {
    return Fail(Error::Plain("a usage detail scope reads one database"));
  }
  return snap;
}

bool IsJsonType(std::string_view t) { return t == "json" || t == "jsonb"; }

}  // namespace

std::vector<Column> LeanUsageColumns(const common::RecordDesc& d) {
  std::vector<Column> out;
  for (const auto& f : d.fields) {
    if (f.Has(common::kNoColumn)) continue;
    bool heavy = IsJsonType(f.sql_type) || f.codec->name == "array" || f.codec->name == "object";
    if (heavy && f.column != "charge_items") continue;
    out.push_back(Column::Of(f));
  }
  return out;
}

UsageSourceLoader::UsageSourceLoader(std::shared_ptr<UsageSnapshot> snapshot, UsageSourceSpec spec,
                                     std::vector<Column> columns)
    : snapshot_(std::move(snapshot)), spec_(std::move(spec)), columns_(std::move(columns)) {}

Result<Rows> UsageSourceLoader::rows(const std::vector<std::string>* ids, std::string_view cursor) {
  Sql select;
  if (spec_.raw) {
    if (ids == nullptr) {
      select = *spec_.raw;
    } else {
      select.Add("SELECT source_id, tbill FROM (").Add(*spec_.raw).Add(") AS scoped_usage WHERE source_id = ANY(");
      select.BindValue(*ids).Add(")");
    }
  } else {
    const auto& d = *spec_.desc;
    select.Add("SELECT ");
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) select.Add(", ");
      select.Ident(columns_[i]);
    }
    // The table is the record's own or one the adapter's code names.
    select.Add(" FROM ").ConfiguredIdent(spec_.query.table().empty() ? d.table : spec_.query.table());
    std::vector<Sql> conds = spec_.query.conditions();
    if (const auto* del = d.SoftDeleteField(); del && !spec_.query.unscoped()) {
      Sql not_deleted;
      not_deleted.Ident(Column::Of(*del)).Add(" IS NULL");
      conds.push_back(std::move(not_deleted));
    }
    if (ids != nullptr) conds.push_back(In("id", *ids));
    if (!conds.empty()) select.Add(" WHERE ").Add(And(conds));
    if (!spec_.query.order().empty()) select.Add(" ORDER BY ").Add(spec_.query.order());
  }
  if (cursor.empty()) return snapshot_->Exec(select);
  // Cursor names are made by the snapshot, never taken from a request.
  Sql declare("DECLARE ");
  declare.ConfiguredIdent(cursor).Add(" NO SCROLL CURSOR FOR ").Add(select);
  return snapshot_->Exec(declare);
}

Result<std::shared_ptr<void>> UsageSourceLoader::scan(const Rows& rows, size_t i, bool lean,
                                                      std::string* source_id) const {
  const auto& d = *spec_.desc;
  auto record = spec_.factory();
  if (spec_.raw) {
    *source_id = std::string(rows.Text(i, 0));
    std::string json(rows.Text(i, 1));
    if (lean) {
      auto stripped = stripUsageUnitJSON(json);
      if (!stripped) return Fail(stripped.error());
      json = std::move(*stripped);
    }
    auto doc = common::JsonDoc::Parse(json);
    if (!doc) return Fail(doc.error());
    if (auto st = common::ReadRecord(doc->root(), d, record.get()); !st) return Fail(st.error());
    return record;
  }
  for (int c = 0; c < rows.Columns(); ++c) {
    auto name = rows.ColumnName(c);
    const auto* f = d.FindColumn(name);
    if (f == nullptr) continue;
    Status st = Ok();
    if (rows.IsNull(i, c)) {
      st = f->codec->from_sql(nullptr, 0, f->Get(record.get()));
    } else {
      std::string_view text = rows.Text(i, c);
      std::string stripped;
      if (lean && name == "charge_items") {
        auto s = stripUsageUnitJSON(text);
        if (!s) return Fail(s.error());
        stripped = std::move(*s);
        text = stripped;
      }
      st = f->codec->from_sql(text.data(), text.size(), f->Get(record.get()));
    }
    if (!st) {
      return Fail(Error::Plain(fmt::format("usage source {}: {}", name, st.error().Text())));
    }
    if (name == "id") *source_id = std::string(rows.Text(i, c));
  }
  return record;
}

Result<std::map<std::string, UsageDetailData>> UsageSourceLoader::LoadUsageDetails(
    const std::vector<std::string>& keys) {
  // (source id, position) → key; source ids in first-seen order.
  std::map<std::pair<std::string, size_t>, std::string> wanted;
  std::vector<std::string> ids;
  std::unordered_map<std::string, bool> seen;
  for (const auto& k : keys) {
    auto sep = k.rfind(kLocatorSep);
    if (sep == std::string::npos) return Fail(Error::Plain("invalid usage source locator"));
    std::string id = k.substr(0, sep);
    std::string_view pos_text = std::string_view(k).substr(sep + 1);
    size_t pos = 0;
    auto [end, ec] = std::from_chars(pos_text.data(), pos_text.data() + pos_text.size(), pos);
    if (ec != std::errc() || end != pos_text.data() + pos_text.size() || pos_text.empty()) {
      return Fail(Error::Plain(fmt::format("invalid usage source position {:?}", pos_text)));
    }
    wanted[{id, pos}] = k;
    if (seen.emplace(id, true).second) ids.push_back(std::move(id));
  }
  std::map<std::string, UsageDetailData> out;
  for (size_t from = 0; from < ids.size(); from += kLoadBatch) {
    std::vector<std::string> batch(ids.begin() + static_cast<ptrdiff_t>(from),
                                   ids.begin() + static_cast<ptrdiff_t>(std::min(ids.size(), from + kLoadBatch)));
    ++queries_;
    auto got = rows(&batch, {});
    if (!got) return Fail(got.error());
    for (size_t i = 0; i < got->size(); ++i) {
      std::string source_id;
      auto record = scan(*got, i, false, &source_id);
      if (!record) return Fail(record.error());
      size_t pos = 0;
      for (const auto& period : spec_.convert(record->get(), false)) {
        for (const auto& g : period->ByGroup) {
          auto it = wanted.find({source_id, pos++});
          if (it == wanted.end()) continue;
          out[it->second] = UsageDetailData{g->UsageByUnit, g->PriceByUnit, g->RunningPeriodByUnit,
                                            {g->OrderList.begin(), g->OrderList.end()}};
        }
      }
    }
  }
  for (const auto& [at, key] : wanted) {
    if (!out.contains(key)) return Fail(Error::Plain("usage source detail unavailable in read snapshot"));
  }
  return out;
}

Result<UsageV2List> streamUsageSources(const ReqMeta& meta, const ListUsageReqV2& req, Db& db, UsageSourceSpec spec) {
  if (!CanStreamUsageDetail(req)) return Fail(Error::Plain("streamed usage detail requires a request scope"));
  const auto& d = *spec.desc;
  std::vector<Column> columns;
  if (!spec.raw) {
    if (d.FindColumn("id") == nullptr) return Fail(Error::Plain("usage source has no stable ID"));
    columns = LeanUsageColumns(d);
  }
  auto snap = SnapshotOf(*req.DetailScope, db);
  if (!snap) return Fail(snap.error());
  auto loader = std::make_shared<UsageSourceLoader>(*snap, std::move(spec), std::move(columns));
  const auto& src = loader->spec();
  const bool has_items = d.FindJson("chargeItems") != nullptr;

  auto cursor = (*snap)->NewCursor();
  if (auto declared = loader->rows(nullptr, cursor); !declared) return Fail(declared.error());
  // The cursor is closed on every way out; a closed snapshot needs nothing.
  struct CloseCursor {
    UsageSnapshot& s;
    std::string name;
    ~CloseCursor() {
      Sql close("CLOSE ");
      close.ConfiguredIdent(name);
      (void)s.Exec(close);  // best effort: the snapshot's end closes it anyway
    }
  } close_cursor{**snap, cursor};

  UsageV2List out;
  std::unordered_map<std::string, size_t> period_at;
  std::map<std::pair<std::string, std::string>, GroupKey> group_keys;
  for (;;) {
    if (meta.Cancelled()) return Fail(Error::Plain("usage detail stream cancelled"));
    Sql fetch("FETCH 1000 FROM ");  // rows per fetch
    fetch.ConfiguredIdent(cursor);
    auto batch = (*snap)->Exec(fetch);
    if (!batch) return Fail(batch.error());
    if (batch->empty()) break;
    for (size_t i = 0; i < batch->size(); ++i) {
      std::string source_id;
      auto record = loader->scan(*batch, i, true, &source_id);
      if (!record) return Fail(record.error());
      auto lean = src.convert(record->get(), true);
      bool any_group = false;
      for (const auto& p : lean) any_group = any_group || !p->ByGroup.empty();
      if (!src.raw && !lean.empty() && !any_group && has_items) {
        // A record without charge items still names its group keys.
        auto doc = common::JsonDoc::Parse(R"({"chargeItems":[{}]})");
        if (auto st = common::ReadRecord(doc->root(), d, record->get()); !st) return Fail(st.error());
        for (const auto& p : src.convert(record->get(), true)) {
          for (const auto& g : p->ByGroup) group_keys[{p->Timestamp, g->GroupKey.Key}] = g->GroupKey;
        }
        continue;
      }
      size_t position = 0;
      for (const auto& p : lean) {
        auto [it, fresh] = period_at.emplace(p->Timestamp, out.size());
        if (fresh) {
          auto period = std::make_shared<UsageV2>();
          period->Granularity = p->Granularity;
          period->Timestamp = p->Timestamp;
          out.push_back(std::move(period));
        }
        auto& target = *out[it->second];
        for (auto& g : p->ByGroup) {
          group_keys[{p->Timestamp, g->GroupKey.Key}] = g->GroupKey;
          g->UsageByUnit.clear();
          g->PriceByUnit.clear();
          g->RunningPeriodByUnit.clear();
          g->OrderList.clear();
          g->DeferredDetail = std::make_shared<DeferredUsageDetail>();
          g->DeferredDetail->Loader = loader;
          g->DeferredDetail->Key = UsageSourceLocator(source_id, position++);
          target.ByGroup.push_back(g);
        }
      }
    }
  }
  for (auto& p : out) {
    for (auto& g : p->ByGroup) {
      auto it = group_keys.find({p->Timestamp, g->GroupKey.Key});
      if (it != group_keys.end()) g->GroupKey = it->second;
    }
  }
  out.SortAsc();
  for (size_t i = 1; i < out.size(); ++i) out[i]->ApplyLast(out[i - 1].get());
  out.Sort();
  return out;
}

}  // namespace nurv::base
