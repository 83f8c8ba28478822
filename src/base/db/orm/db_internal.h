// Package-private: what a handle, its transactions and its connections share.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/db/orm/db.h"
#include "common/shared_slot.h"

namespace nurv::base {

// Index names per table, loaded from the catalogue once and trusted for 60 s,
// so migrating many tables costs one index query per table, not one per index.
// Changes made elsewhere (another handle or process) may go unseen for up to
// that long; creating an index that exists is harmless (IF NOT EXISTS).
class IndexCache {
 public:
  static constexpr std::chrono::seconds kMaxAge{60};
  // The names under key when loaded at most kMaxAge ago.
  bool Get(const std::string& key, std::set<std::string>& out);
  void Set(const std::string& key, std::set<std::string> names);
  void Clear();
  // Catalogue loads so far (tests check the cache works).
  int64_t loads() const;

 private:
  struct Entry {
    std::set<std::string> names;
    std::chrono::steady_clock::time_point loaded;
  };
  mutable std::mutex mu_;
  std::map<std::string, Entry> tables_;
  int64_t loads_ = 0;
};

struct Session::Core {
  std::shared_ptr<Pool> pool;
  std::string name;
  bool dry_run = false;
  std::shared_ptr<StatementLogger> logger;
  // Replaced whole by Use (start-up), read without a lock by every
  // statement.
  using PluginList = std::vector<std::shared_ptr<DbPlugin>>;
  std::mutex plugins_mu;  // serialises Use
  common::SharedSlot<PluginList> plugins{std::make_shared<const PluginList>()};
  IndexCache index_cache;
};

}  // namespace nurv::base
