// An in-memory settings table for tests of the key ring, the JWT signer and
// the system mail: transactions work on a copy that is kept only on success,
// and any key can be made to fail.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "base/core/clock.h"
#include "base/core/settings_access.h"

namespace nurv::base::testing {

class FakeSettings : public SettingsStore {
 public:
  explicit FakeSettings(Clock clock = {}) : clock_(OrSystemClock(std::move(clock))) {}

  Result<StoredSetting> GetSetting(std::string_view key) override {
    std::lock_guard g(mu_);
    ++reads_;
    return Get(rows_, key);
  }
  Status SetSetting(std::string_view key, std::string_view value) override {
    std::lock_guard g(mu_);
    if (failing_.count(std::string(key))) return Fail(Error::Plain("write failed"));
    rows_[std::string(key)] = StoredSetting{std::string(value), clock_()};
    return Ok();
  }
  Result<bool> InitSetting(std::string_view key, std::string_view value) override {
    std::lock_guard g(mu_);
    if (failing_.count(std::string(key))) return Fail(Error::Plain("write failed"));
    if (rows_.count(std::string(key))) return false;
    rows_[std::string(key)] = StoredSetting{std::string(value), clock_()};
    return true;
  }
  Status InTransaction(const std::function<Status(SettingsTx&)>& fn) override {
    std::unique_lock g(mu_);
    Tx tx(*this, rows_);
    g.unlock();
    auto st = fn(tx);
    g.lock();
    if (st) rows_ = std::move(tx.rows);
    return st;
  }

  // Test controls.
  void Put(const std::string& key, const std::string& value, common::Time at) {
    std::lock_guard g(mu_);
    rows_[key] = StoredSetting{value, at};
  }
  std::string Value(const std::string& key) {
    std::lock_guard g(mu_);
    auto it = rows_.find(key);
    return it == rows_.end() ? std::string() : it->second.Value;
  }
  void FailReads(const std::string& key, bool on = true) {
    std::lock_guard g(mu_);
    if (on) {
      failing_reads_.insert(key);
    } else {
      failing_reads_.erase(key);
    }
  }
  void FailWrites(const std::string& key) {
    std::lock_guard g(mu_);
    failing_.insert(key);
  }
  int reads() {
    std::lock_guard g(mu_);
    return reads_;
  }

 private:
  struct Tx : SettingsTx {
    Tx(FakeSettings& o, std::map<std::string, StoredSetting> r) : owner(o), rows(std::move(r)) {}
    Result<StoredSetting> GetSetting(std::string_view key) override {
      std::lock_guard g(owner.mu_);
      return owner.Get(rows, key);
    }
    Status SetSetting(std::string_view key, std::string_view value) override {
      std::lock_guard g(owner.mu_);
      if (owner.failing_.count(std::string(key))) return Fail(Error::Plain("write failed"));
      rows[std::string(key)] = StoredSetting{std::string(value), owner.clock_()};
      return Ok();
    }
    FakeSettings& owner;
    std::map<std::string, StoredSetting> rows;
  };

  Result<StoredSetting> Get(const std::map<std::string, StoredSetting>& rows, std::string_view key) {
    if (failing_reads_.count(std::string(key))) return Fail(Error::Plain("read failed"));
    auto it = rows.find(std::string(key));
    if (it == rows.end()) return StoredSetting{};
    return it->second;
  }

  Clock clock_;
  std::mutex mu_;
  std::map<std::string, StoredSetting> rows_;
  std::set<std::string> failing_;
  std::set<std::string> failing_reads_;
  int reads_ = 0;
};

// A clock that only moves when told to.
struct ManualClock {
  common::Time now = common::Time(std::chrono::seconds(1'700'000'000));
  Clock fn() {
    return [this] { return now; };
  }
  void Advance(std::chrono::microseconds d) { now += d; }
};

}  // namespace nurv::base::testing
