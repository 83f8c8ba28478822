// The view of the settings table (key, text value, update time) that the key
// ring, the JWT signer and the system mail read and write through. The main
// database gateway provides the real one; tests use an in-memory store.
//
// A key without a row reads as an empty value and a zero time, not an error.
// Implementations must be safe for concurrent use.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

struct StoredSetting {
  std::string Value;
  common::Time UpdatedAt{};  // the zero time when the key has no row
};

// Writes inside one open transaction. Errors are the database's own, so the
// caller's transaction rolls back.
class SettingsTx {
 public:
  virtual ~SettingsTx() = default;
  virtual Result<StoredSetting> GetSetting(std::string_view key) = 0;
  // Upsert with the update time now.
  virtual Status SetSetting(std::string_view key, std::string_view value) = 0;
};

class SettingsReader {
 public:
  virtual ~SettingsReader() = default;
  virtual Result<StoredSetting> GetSetting(std::string_view key) = 0;
};

class SettingsStore : public SettingsReader {
 public:
  // Upsert with the update time now.
  virtual Status SetSetting(std::string_view key, std::string_view value) = 0;
  // Insert-if-absent; true exactly when this call wrote the row.
  virtual Result<bool> InitSetting(std::string_view key, std::string_view value) = 0;
  // Runs fn in one transaction: committed when fn succeeds, rolled back and
  // its error returned otherwise.
  virtual Status InTransaction(const std::function<Status(SettingsTx&)>& fn) = 0;
};

}  // namespace nurv::base
