// The user's exchange set: dated rates against a base currency, built per
// request from the reference rates and the user's own rate overrides, and the
// look-up of the rate between two currencies for a month.
//
// A rate is units of a currency per one unit of the base currency; converting
// from A to B multiplies by rate(B) / rate(A). Lists are looked up by month:
// the first dated list whose date begins with YYYY-MM (newest first, so the
// newest date of a month wins). A rate that cannot be found converts at 1 and
// is logged.
//
// Thread safety: a set belongs to the request that built it; const look-ups
// may run from several threads.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/model/ref_exchange.h"
#include "common/decimal.h"
#include "common/record.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::base {

struct Rate {
  std::string CurrencyCode;
  double Rate = 0;  // the reference rate rounded to 4 places, or 1 when none
  bool Overridden = false;  // a user rate differs from the reference rate
  double UserRate = 0;      // the user's rate when one is set
  static void Describe(common::RecordBuilder<base::Rate>& b);
  base::Rate Copy() const { return *this; }
};

struct ExchangeByDate {
  std::string Date;
  std::vector<base::Rate> RateList;
  bool IsOld = false;  // the month had no reference rates: a copy of others
  static void Describe(common::RecordBuilder<ExchangeByDate>& b);
  // The first rate of that currency, or null.
  const base::Rate* GetByCurrency(std::string_view code) const;
  // A copy under another date, not old.
  ExchangeByDate Copy(std::string_view date) const;
};

struct ExchangeOverrideRate {
  std::string CurrencyCode;
  double Rate = 0;
  static void Describe(common::RecordBuilder<ExchangeOverrideRate>& b);
};

// One entry of a user's rate overrides (stored in the user record).
struct ExchangeOverride {
  std::string Date;
  std::vector<ExchangeOverrideRate> RateList;
  static void Describe(common::RecordBuilder<ExchangeOverride>& b);
  // The first user rate of that currency, or null.
  const ExchangeOverrideRate* GetRate(std::string_view currency) const;
};

// The rate used for one conversion.
struct RateForCalc {
  std::string Timestamp;  // YYYY-MM
  std::string From;
  std::string To;
  double Rate = 1;
  bool Overridden = false;
  static void Describe(common::RecordBuilder<RateForCalc>& b);
};

struct ExchangeSet {
  std::string BaseCode;
  std::vector<ExchangeByDate> ByDate;
  static void Describe(common::RecordBuilder<ExchangeSet>& b);

  // The rate from one currency to another for the month of ts.
  RateForCalc GetRate(std::string_view ts, std::string_view from, std::string_view to) const;
  // GetRate for ts and for the month before it.
  std::pair<RateForCalc, RateForCalc> GetRateTwoMonths(std::string_view ts, std::string_view from,
                                                       std::string_view to) const;
  // The rate and the value converted with it, rounded to 6 places.
  std::pair<RateForCalc, double> Exchange(std::string_view ts, std::string_view from, std::string_view to,
                                          double value) const;
  // The first dated list whose date begins with `date`, or null.
  const ExchangeByDate* GetRateByDate(std::string_view date) const;
};

// Refuses user rates that are not finite numbers above 0 (they would be
// divided by): code 1000 naming the date and currency. Whatever saves overrides checks with it.
Status ValidateExchangeOverrides(std::span<const ExchangeOverride> overrides);

// Builds the user's exchange set from the reference set (null when the
// reference data is not at hand: every look-up then answers 1) and the
// user's overrides. Months from 2023-01 to now's month without reference
// rates get a copy of the newest rates. A stored user rate that is not above
// 0 is ignored (logged), like a negative one; the set never fails for it.
Result<ExchangeSet> ToExchangeRatePub(const pex::ExchangeSet* reference,
                                      std::span<const ExchangeOverride> overrides, const common::ZonedTime& now);

// An account's balance as a provider reports it.
struct ABalance {
  common::Decimal Amount;
  std::string Currency;
  static void Describe(common::RecordBuilder<ABalance>& b);
  // Converts into `currency` at the rate of now's month (exact, unrounded).
  void ApplyExchange(const ExchangeSet& set, std::string_view currency, const common::ZonedTime& now);
};

}  // namespace nurv::base
