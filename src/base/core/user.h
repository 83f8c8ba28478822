// User: the account of a person who signs in (table `users`, soft-deleted),
// and the lines of the administrator console's lists.
//
// The id is "user" followed by a new 20-character unique id, assigned on
// every insert whatever id the caller set. Secrets (password hash, second
// factor secret, backup codes, devices) and the rate overrides are never
// serialised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::base {

struct User {
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::optional<common::Time> DeletedAt;
  std::string Id;
  std::string Avatar;
  std::string Email;
  bool IsEmailVerified = false;
  std::string FullName;
  std::string Language;
  std::string Currency;
  std::string Password;
  std::string Phone;
  std::string SignUpMethod;
  bool Disabled = false;
  bool MustChangePassword = false;
  bool MfaEnabled = false;
  std::string MfaSecret;
  std::string MfaBackupCodes;
  std::string MfaDevices;
  // The user's own exchange rates: a JSON list of {"date", "rateList":
  // [{"currencyCode", "rate"}]}. Kept as JSON here because the rate records
  // belong to the bill model, which builds on this package; read it with
  // CurrencyOverrides<ExchangeOverride>().
  common::RawJson CurrencyOverride;
  // Refresh and e-mail tokens issued before this moment no longer count;
  // moved forward by every password change.
  std::optional<common::Time> TokensValidAfter;
  // The last accepted TOTP step; a code of this step or an earlier one is
  // refused, so a code cannot be replayed.
  int64_t MfaLastStep = 0;

  static void Describe(common::RecordBuilder<User>& b);
  // The creation hook: a fresh id on every insert.
  void BeforeCreate();

  // The overrides decoded as records of type O (the bill model's
  // ExchangeOverride); an absent column is an empty list.
  template <class O>
  Result<std::vector<O>> CurrencyOverrides() const {
    if (common::Codec<common::RawJson>::Empty(CurrencyOverride)) return std::vector<O>();
    return common::FromJson<std::vector<O>>(CurrencyOverride.text);
  }
  // The first override whose Date equals `date` exactly, or none (also when
  // the stored JSON does not decode).
  template <class O>
  std::optional<O> GetCurrencyOverride(std::string_view date) const {
    auto all = CurrencyOverrides<O>();
    if (!all) return std::nullopt;
    for (auto& o : *all) {
      if (o.Date == date) return std::move(o);
    }
    return std::nullopt;
  }
};

// One line of the console's user list.
struct AdminUser {
  std::string Id;
  std::string Email;
  std::string FullName;
  bool Disabled = false;
  common::Time CreatedAt{};
  int64_t Accounts = 0;
  static void Describe(common::RecordBuilder<AdminUser>& b);
};

// One line of the console's account list; LastSync and LastSyncAt are filled
// by the console from the latest sync jobs.
struct AdminAccount {
  std::string Id;
  std::string Name;
  std::string Type;
  std::string UserEmail;
  common::Time CreatedAt{};
  std::string Source;
  std::string Location;
  std::string Currency;
  bool Locked = false;
  bool AutoSync = false;
  std::string LastSync;
  std::optional<common::Time> LastSyncAt;
  static void Describe(common::RecordBuilder<AdminAccount>& b);
};

// One table of the database statistics.
struct AdminTable {
  std::string Name;
  int64_t Rows = 0;
  int64_t Bytes = 0;
  static void Describe(common::RecordBuilder<AdminTable>& b);
};

}  // namespace nurv::base
