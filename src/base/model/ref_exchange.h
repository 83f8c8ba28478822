// The reference exchange-rate set: dated rates of every listed currency
// against one base currency, as the reference-data service loads it from its
// "exchange/exchange.json" document and hands out copies of it.
//
// A rate is units of the currency per one unit of the base currency; the base
// currency itself is listed with rate 1. Once finished, dates are newest
// first and each date's rates are in descending currency-code order.
//
// Thread safety: plain values; the reference-data entry hands out copies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::base::pex {

struct Rate {
  std::string CurrencyCode;
  double Rate = 0;
  static void Describe(common::RecordBuilder<pex::Rate>& b);
  pex::Rate Copy() const { return *this; }
};

struct ExchangeByDate {
  std::string Date;  // YYYY-MM-DD
  std::vector<pex::Rate> RateList;
  static void Describe(common::RecordBuilder<ExchangeByDate>& b);
  ExchangeByDate Copy() const { return *this; }
  // Appends a rate; an existing rate of the same code is kept as well.
  void AddRate(std::string_view code, double rate);
};

struct ExchangeSet {
  std::string BaseCode = "USD";
  std::vector<ExchangeByDate> ByDate;
  static void Describe(common::RecordBuilder<ExchangeSet>& b);
  ExchangeSet Copy() const { return *this; }
  // The first date whose text begins with `date`; else a new empty entry
  // with that text, appended. The reference stays valid until ByDate changes.
  ExchangeByDate& GetOrCreateByDate(std::string_view date);
  // Some date begins with `month` (a plain prefix test).
  bool HasByMonth(std::string_view month) const;
  // Dates newest first, each date's rates by currency code descending.
  void Finish();
};

}  // namespace nurv::base::pex
