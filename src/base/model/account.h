// Account: a connected cloud account (table accounts): which provider it
// belongs to, whose it is, how to reach the provider, how its bills are
// synchronised (schedules, locks) and adjusted (payment overrides, skipped
// dimensions).
//
// The operations change the record in memory only; callers store it.
// Thread safety: plain values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// A schedule of bill or resource synchronisation.
struct AccountCronSpec {
  bool Enabled = false;
  std::string Spec;
  bool Scheduled = false;
  static void Describe(common::RecordBuilder<AccountCronSpec>& b);
};

// One payment override of one group of an account bill.
struct AccountBillOverrideV2 {
  std::string GroupKey;
  common::Decimal Payment;
  base::Includes Includes;  // the filter under which the override was set
  bool Disabled = false;
  static void Describe(common::RecordBuilder<AccountBillOverrideV2>& b);
};

// Payment overrides keyed by "<bill timestamp>::<group-by>".
using BillOverrideMap = std::map<std::string, std::vector<AccountBillOverrideV2>>;

struct AccountPub;
struct AccountSlim;

struct Account {
  std::string Id;
  std::string UserId;
  std::string Version;
  std::string Name;
  std::string Desc;
  std::string Type;  // provider type: the name of the adapter's definition
  std::string Source;
  std::string Location;  // "global" or "china"
  std::string Currency;
  std::string DefaultGroupBy;
  std::string ConsoleLink;
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::string BillApi;
  std::map<std::string, std::string> Credentials;
  common::RawJson Ext;  // free-form object; "vtagKeyMode" is read here
  std::optional<bool> Locked;
  std::vector<std::string> BillLockMonthly;  // locked months YYYY-MM, newest first
  AccountCronSpec CronSpec;
  AccountCronSpec ResourceCronSpec;
  std::optional<BillOverrideMap> BillOverrideV2;
  std::vector<std::string> Groups;  // answered only: the provider's group-bys
  bool IsFilterSupported = false;   // answered only
  bool HasResourceBill = false;     // answered only
  base::Includes SkipBillDims;      // stored only

  static void Describe(common::RecordBuilder<Account>& b);

  // The store's insert hook: a new id "account" + a unique id, whatever the
  // caller set.
  void BeforeCreate();
  // "USD" for location "global", "CNY" otherwise; Currency is not consulted.
  std::string GetCurrency() const;
  // Per-virtual-tag-key mode overrides from Ext["vtagKeyMode"]: its members
  // whose value is text; none when there is nothing of the kind.
  std::optional<std::map<std::string, std::string>> VtagKeyModeOverrides() const;

  // Some locked entry is a prefix of `month` (a locked 2024-05 locks
  // 2024-05-17 too).
  bool IsBillLocked(std::string_view month) const;
  // Adds the month (any readable date, stored as YYYY-MM). A text that does
  // not read as a date is refused (code 1002): an empty entry would lock
  // every period.
  Status LockBill(std::string_view month);
  // Removes the month; also drops duplicates and sorts. An unreadable text is
  // refused (code 1002).
  Status UnlockBill(std::string_view month);

  // The enabled override of one group under a filter, or null.
  AccountBillOverrideV2* GetBillOverride(std::string_view ts, std::string_view group_by,
                                         std::string_view group_key, const base::Includes& includes);
  const AccountBillOverrideV2* GetBillOverride(std::string_view ts, std::string_view group_by,
                                               std::string_view group_key, const base::Includes& includes) const;
  // Stores overrides of one timestamp and group-by; a disabled entry deletes
  // its match.
  void SetBillOverride(std::string_view ts, std::string_view group_by,
                       const std::vector<AccountBillOverrideV2>& list);

  AccountPub ToPub() const;
  AccountSlim ToSlim() const;
};

// The account in full, for downloads and full answers.
struct AccountPub {
  std::string Id;
  std::string UserId;
  std::string Version;
  std::string Name;
  std::string Desc;
  std::string Type;
  std::string Source;
  std::string Location;
  std::string Currency;
  std::string DefaultGroupBy;
  std::string ConsoleLink;
  std::map<std::string, std::string> Credentials;
  common::RawJson Ext;
  bool Locked = false;
  std::vector<std::string> BillLockMonthly;
  AccountCronSpec CronSpec;
  AccountCronSpec ResourceCronSpec;
  std::optional<BillOverrideMap> BillOverrideV2;
  std::vector<std::string> Groups;
  bool IsFilterSupported = false;
  static void Describe(common::RecordBuilder<AccountPub>& b);
};

struct AccountSlim {
  std::string Id;
  std::string Name;
  std::string UserId;
  std::string Type;
  static void Describe(common::RecordBuilder<AccountSlim>& b);
};

// An account answered to a user who reaches it through an access grant.
struct AccountWithRbacAccess {
  base::Account Account;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  static void Describe(common::RecordBuilder<AccountWithRbacAccess>& b);
};

struct AccountPolicy {
  std::string Name;
  std::string Content;
  bool Exist = false;
  static void Describe(common::RecordBuilder<AccountPolicy>& b);
};

struct AccountPermissionApi {
  std::string Name;
  std::string Docs;
  std::string DocsEN;
  std::string DocsCN;
  static void Describe(common::RecordBuilder<AccountPermissionApi>& b);
};

// One permission that a provider account needs.
struct AccountPermission {
  std::string Code;
  std::string Resource;
  std::string DescEN;
  std::string DescCN;
  std::string Desc;
  bool Enabled = false;
  std::string IfMissing;
  std::string IfMissingEN;
  std::string IfMissingCN;
  std::string Type;
  AccountPermissionApi API;
  common::Time UpdatedAt{};
  std::optional<AccountPolicy> Policy;
  std::map<std::string, std::string> Extra;
  static void Describe(common::RecordBuilder<AccountPermission>& b);

  // A copy with Enabled and UpdatedAt set; the plain descriptions stay empty.
  AccountPermission Copy(bool enabled, common::Time now) const;
};

}  // namespace nurv::base
