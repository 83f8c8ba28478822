// The columns every stored bill row of a provider starts with, after
// ModelBase: its id and the account, period and currency it belongs to.
#pragma once

#include <string>

#include "common/record.h"

namespace nurv::base {

struct BillBase {
  std::string Id;           // "id", primary key: kind prefix + MD5 of the row's key
  std::string Category;     // "category"
  std::string AccountId;    // "accountId"
  std::string AccountType;  // "accountType"
  std::string UserId;       // "userId"
  std::string Granularity;  // "granularity": "monthly" or "daily"
  std::string Version;      // "version"
  std::string Timestamp;    // "timestamp": YYYY-MM or YYYY-MM-DD
  std::string Currency;     // "currency"

  static void Describe(common::RecordBuilder<BillBase>& b);
};

}  // namespace nurv::base
