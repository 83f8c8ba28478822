#include "base/model/ref_exchange.h"

#include <algorithm>

namespace nurv::base::pex {

void Rate::Describe(common::RecordBuilder<pex::Rate>& b) {
  NURV_FIELD(b, CurrencyCode, "currencyCode");
  NURV_FIELD(b, Rate, "rate");
}

void ExchangeByDate::Describe(common::RecordBuilder<ExchangeByDate>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, RateList, "rateList");
}

void ExchangeByDate::AddRate(std::string_view code, double rate) {
  RateList.push_back(pex::Rate{std::string(code), rate});
}

void ExchangeSet::Describe(common::RecordBuilder<ExchangeSet>& b) {
  NURV_FIELD(b, BaseCode, "baseCode");
  NURV_FIELD(b, ByDate, "byDate");
}

ExchangeByDate& ExchangeSet::GetOrCreateByDate(std::string_view date) {
  for (auto& d : ByDate) {
    if (d.Date.starts_with(date)) return d;
  }
  ByDate.push_back(ExchangeByDate{std::string(date), {}});
  return ByDate.back();
}

bool ExchangeSet::HasByMonth(std::string_view month) const {
  return std::any_of(ByDate.begin(), ByDate.end(), [&](const ExchangeByDate& d) { return d.Date.starts_with(month); });
}

void ExchangeSet::Finish() {
  std::sort(ByDate.begin(), ByDate.end(), [](const auto& a, const auto& b) { return a.Date > b.Date; });
  for (auto& d : ByDate) {
    std::sort(d.RateList.begin(), d.RateList.end(),
              [](const auto& a, const auto& b) { return a.CurrencyCode > b.CurrencyCode; });
  }
}

}  // namespace nurv::base::pex
