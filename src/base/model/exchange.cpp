#include "base/model/exchange.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "common/round.h"
#include "common/time_period.h"
#include "error/nerr.h"

namespace nurv::base {

void Rate::Describe(common::RecordBuilder<base::Rate>& b) {
  NURV_FIELD(b, CurrencyCode, "currencyCode");
  NURV_FIELD(b, Rate, "rate");
  NURV_FIELD(b, Overridden, "overridden");
  NURV_FIELD(b, UserRate, "userRate");
}

void ExchangeByDate::Describe(common::RecordBuilder<ExchangeByDate>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, IsOld, "isOld");
}

const base::Rate* ExchangeByDate::GetByCurrency(std::string_view code) const {
  for (const auto& r : RateList) {
    if (r.CurrencyCode == code) return &r;
  }
  return nullptr;
}

ExchangeByDate ExchangeByDate::Copy(std::string_view date) const {
  ExchangeByDate c;
  c.Date = date;
  c.RateList = RateList;
  return c;
}

void ExchangeOverrideRate::Describe(common::RecordBuilder<ExchangeOverrideRate>& b) {
  NURV_FIELD(b, CurrencyCode, "currencyCode");
  NURV_FIELD(b, Rate, "rate");
}

void ExchangeOverride::Describe(common::RecordBuilder<ExchangeOverride>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, RateList, "rateList");
}

const ExchangeOverrideRate* ExchangeOverride::GetRate(std::string_view currency) const {
  for (const auto& r : RateList) {
    if (r.CurrencyCode == currency) return &r;
  }
  return nullptr;
}

void RateForCalc::Describe(common::RecordBuilder<RateForCalc>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, From, "from");
  NURV_FIELD(b, To, "to");
  NURV_FIELD(b, Rate, "rate");
  NURV_FIELD(b, Overridden, "overridden");
}

void ExchangeSet::Describe(common::RecordBuilder<ExchangeSet>& b) {
  NURV_FIELD(b, BaseCode, "baseCode");
  NURV_FIELD(b, ByDate, "byDate");
}

void ABalance::Describe(common::RecordBuilder<ABalance>& b) {
  NURV_FIELD(b, Amount, "amount");
  NURV_FIELD(b, Currency, "currency");
}

namespace {

std::string MonthOrEmpty(std::string_view ts) {
  auto m = common::StringToLayoutMonth(ts);
  return m ? *m : std::string();
}

std::string LastMonthOrEmpty(std::string_view ts) {
  auto m = common::LastMonthString(ts);
  return m ? *m : std::string();
}

}  // namespace

const ExchangeByDate* ExchangeSet::GetRateByDate(std::string_view date) const {
  for (const auto& d : ByDate) {
    if (d.Date.starts_with(date)) return &d;
  }
  return nullptr;
}

namespace {

RateForCalc RateForMonth(const ExchangeSet& set, std::string month, std::string_view from, std::string_view to) {
  RateForCalc out{std::move(month), std::string(from), std::string(to), 1, false};
  if (from == to) return out;
  const ExchangeByDate* list = set.GetRateByDate(out.Timestamp);
  if (list == nullptr) {
    spdlog::warn("exchange: no rates for month {:?}, converting {} to {} at 1", out.Timestamp, from, to);
    return out;
  }
  // The value of one side and whether a user rate gave it; false when missing.
  auto side = [&](std::string_view code, double& value, bool& user) {
    user = false;
    if (code == set.BaseCode) {
      value = 1;
      return true;
    }
    const base::Rate* r = list->GetByCurrency(code);
    if (r == nullptr) return false;
    user = r->Overridden;
    value = r->Overridden ? r->UserRate : r->Rate;
    return true;
  };
  double from_value = 0, to_value = 0;
  bool from_user = false, to_user = false;
  if (!side(from, from_value, from_user) || !side(to, to_value, to_user)) {
    spdlog::warn("exchange: no rate of {} or {} on {}, converting at 1", from, to, list->Date);
    return out;
  }
  // Stored rates are above 0 by construction; a corrupt one must not become a
  // division by zero or a negative amount.
  if (!(from_value > 0) || !(to_value > 0)) {
    spdlog::error("exchange: rate of {} ({}) or {} ({}) on {} is not above 0, converting at 1", from, from_value, to,
                  to_value, list->Date);
    return out;
  }
  out.Overridden = from_user || to_user;
  out.Rate = common::RoundFloat64(to_value / from_value, 6);
  return out;
}

}  // namespace

RateForCalc ExchangeSet::GetRate(std::string_view ts, std::string_view from, std::string_view to) const {
  return RateForMonth(*this, MonthOrEmpty(ts), from, to);
}

std::pair<RateForCalc, RateForCalc> ExchangeSet::GetRateTwoMonths(std::string_view ts, std::string_view from,
                                                                  std::string_view to) const {
  return {GetRate(ts, from, to), RateForMonth(*this, LastMonthOrEmpty(ts), from, to)};
}

std::pair<RateForCalc, double> ExchangeSet::Exchange(std::string_view ts, std::string_view from,
                                                     std::string_view to, double value) const {
  RateForCalc r = GetRate(ts, from, to);
  const double v = common::RoundFloat64(value * r.Rate, 6);
  return {std::move(r), v};
}

Status ValidateExchangeOverrides(std::span<const ExchangeOverride> overrides) {
  for (const auto& o : overrides) {
    for (const auto& r : o.RateList) {
      if (!(r.Rate > 0) || !std::isfinite(r.Rate)) {
        return Fail(nerr::BadRequest(Error::Plain(fmt::format(
            "exchange rate of {} on {} must be above 0, got {}", r.CurrencyCode, o.Date, r.Rate))));
      }
    }
  }
  return Ok();
}

Result<ExchangeSet> ToExchangeRatePub(const pex::ExchangeSet* reference,
                                      std::span<const ExchangeOverride> overrides, const common::ZonedTime& now) {
  ExchangeSet set;
  set.BaseCode = "USD";
  if (reference == nullptr) return set;

  const std::string& ref_base = reference->BaseCode;
  for (const auto& ref_date : reference->ByDate) {
    ExchangeByDate d;
    d.Date = ref_date.Date;
    for (const auto& r : ref_date.RateList) {
      if (r.CurrencyCode == ref_base) continue;
      if (!(r.Rate > 0)) {
        // Treated as missing: the currency is completed with rate 1 below.
        spdlog::warn("exchange: reference rate of {} on {} is not above 0; ignored", r.CurrencyCode, ref_date.Date);
        continue;
      }
      d.RateList.push_back(base::Rate{r.CurrencyCode, common::RoundFloat64(r.Rate, 4), false, 0});
    }
    std::sort(d.RateList.begin(), d.RateList.end(),
              [](const base::Rate& a, const base::Rate& b) { return a.CurrencyCode < b.CurrencyCode; });
    set.ByDate.push_back(std::move(d));
  }

  // Months without reference rates take the newest rates. A reference set
  // without any date has nothing to copy.
  if (!set.ByDate.empty()) {
    const ExchangeByDate first = set.ByDate.front();
    for (const std::string& month : common::TimePeriod{"2023-01", now.MonthText()}.ToMonthList()) {
      if (reference->HasByMonth(month)) continue;
      ExchangeByDate copy = first.Copy(month + "-01");
      copy.IsOld = true;
      set.ByDate.push_back(std::move(copy));
    }
  }

  // A stored user rate that is not above 0 (saved before saving refused it)
  // is ignored, so one bad rate never costs the user the whole set.
  auto usable = [](const ExchangeOverride& o, const ExchangeOverrideRate& user) {
    if (user.Rate > 0) return true;
    spdlog::warn("exchange: user rate of {} on {} is not above 0 ({}); ignored", user.CurrencyCode, o.Date,
                 user.Rate);
    return false;
  };
  for (const auto& o : overrides) {
    const std::string month = MonthOrEmpty(o.Date);
    ExchangeByDate* list = nullptr;
    for (auto& d : set.ByDate) {
      if (d.Date.starts_with(month)) {
        list = &d;
        break;
      }
    }
    if (list != nullptr) {
      for (auto& r : list->RateList) {
        const ExchangeOverrideRate* user = o.GetRate(r.CurrencyCode);
        if (user == nullptr || !usable(o, *user)) continue;
        r.UserRate = user->Rate;
        if (common::RoundFloat64(user->Rate, 4) != common::RoundFloat64(r.Rate, 4)) r.Overridden = true;
      }
    } else {
      ExchangeByDate d;
      d.Date = o.Date;
      for (const auto& user : o.RateList) {
        if (usable(o, user)) d.RateList.push_back(base::Rate{user.CurrencyCode, 1, true, user.Rate});
      }
      if (!d.RateList.empty()) set.ByDate.push_back(std::move(d));
    }
  }

  std::set<std::string> codes;
  for (const auto& d : set.ByDate) {
    for (const auto& r : d.RateList) codes.insert(r.CurrencyCode);
  }
  for (auto& d : set.ByDate) {
    for (const auto& code : codes) {
      if (d.GetByCurrency(code) == nullptr) d.RateList.push_back(base::Rate{code, 1, false, 0});
    }
  }

  std::sort(set.ByDate.begin(), set.ByDate.end(),
            [](const ExchangeByDate& a, const ExchangeByDate& b) { return a.Date > b.Date; });
  return set;
}

void ABalance::ApplyExchange(const ExchangeSet& set, std::string_view currency, const common::ZonedTime& now) {
  const RateForCalc r = set.GetRate(common::TimeToLayoutMonth(now), Currency, currency);
  Amount = Amount * common::Decimal::FromDouble(r.Rate);
  Currency = currency;
}

}  // namespace nurv::base
