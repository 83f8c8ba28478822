// Streamed usage sources: an adapter's stored bill records read in lean form
// (plain columns and charge items without their per-unit lists) from one
// read-only REPEATABLE READ snapshot, converted into usage groups that carry
// a deferred detail; the full form of chosen records is loaded later from
// the same snapshot, 200 records per query.
//
// The snapshot belongs to the request's UsageDetailScope: every streamed
// query of one request shares it (one pooled connection per request, however
// many periods), and closing the scope rolls it back; a loader used after that
// fails with a plain error.
//
// Thread safety: statements on one snapshot run one at a time (a mutex), so
// adapters may stream from several tasks of one request.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/usage_v2.h"
#include "base/db/orm/db.h"

namespace nurv::base {

// One stored record's usage; lean: the record's per-unit lists were left
// out. It must yield the same groups in the same order for both forms.
template <class T>
using UsageSourceConverter = std::function<UsageV2List(const T& record, bool lean)>;

// The columns model mode reads in the lean pass: every column of the record
// in declaration order but JSON columns and lists or maps, keeping
// "charge_items".
std::vector<Column> LeanUsageColumns(const common::RecordDesc& d);

// A source described without its type (what the templates below build).
struct UsageSourceSpec {
  const common::RecordDesc* desc = nullptr;
  std::function<std::shared_ptr<void>()> factory;
  std::function<UsageV2List(const void* record, bool lean)> convert;
  Query query;            // model mode: conditions and order over the record's table
  std::optional<Sql> raw;  // raw mode: a statement answering source_id and tbill (JSON)
};

class UsageSnapshot;

// Loads the full form of records by locator from the snapshot.
class UsageSourceLoader : public UsageDetailLoader {
 public:
  UsageSourceLoader(std::shared_ptr<UsageSnapshot> snapshot, UsageSourceSpec spec, std::vector<Column> columns);
  Result<std::map<std::string, UsageDetailData>> LoadUsageDetails(const std::vector<std::string>& keys) override;
  // Statements run by LoadUsageDetails so far.
  int64_t Queries() const { return queries_.load(); }

  // One statement over the records (all of them without ids), on the snapshot.
  Result<Rows> rows(const std::vector<std::string>* ids, std::string_view cursor);
  // A record decoded from row i; its source id in *source_id.
  Result<std::shared_ptr<void>> scan(const Rows& rows, size_t i, bool lean, std::string* source_id) const;
  const UsageSourceSpec& spec() const { return spec_; }
  const std::shared_ptr<UsageSnapshot>& snapshot() const { return snapshot_; }

 private:
  std::shared_ptr<UsageSnapshot> snapshot_;
  UsageSourceSpec spec_;
  std::vector<Column> columns_;
  std::atomic<int64_t> queries_{0};
};

Result<UsageV2List> streamUsageSources(const ReqMeta& meta, const ListUsageReqV2& req, Db& db, UsageSourceSpec spec);

// Model mode: `query` narrows the record's table (user, account, period).
template <common::Described T>
Result<UsageV2List> streamUsageSources(const ReqMeta& meta, const ListUsageReqV2& req, Db& db, Query query,
                                       UsageSourceConverter<T> convert) {
  UsageSourceSpec spec;
  spec.desc = &common::DescOf<T>();
  spec.factory = [] { return std::make_shared<T>(); };
  spec.convert = [convert](const void* r, bool lean) { return convert(*static_cast<const T*>(r), lean); };
  spec.query = std::move(query);
  return streamUsageSources(meta, req, db, std::move(spec));
}

// Raw mode: `raw` answers the columns source_id and tbill (the record's JSON).
template <common::Described T>
Result<UsageV2List> streamUsageSourcesRaw(const ReqMeta& meta, const ListUsageReqV2& req, Db& db, Sql raw,
                                          UsageSourceConverter<T> convert) {
  UsageSourceSpec spec;
  spec.desc = &common::DescOf<T>();
  spec.factory = [] { return std::make_shared<T>(); };
  spec.convert = [convert](const void* r, bool lean) { return convert(*static_cast<const T*>(r), lean); };
  spec.raw = std::move(raw);
  return streamUsageSources(meta, req, db, std::move(spec));
}

}  // namespace nurv::base
