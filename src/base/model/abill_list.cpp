#include "base/model/abill_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/model/abill_rows.h"
#include "base/model/account.h"
#include "base/model/exchange.h"
#include "base/core/slope.h"
#include "base/model/payment_override.h"
#include "common/round.h"

namespace nurv::base {

using common::Decimal;

ABillList FinishABillList(ABillList list, const Account& account, const ABillListRequest& req,
                          const ABillFunc& dis_f) {
  const std::string currency = list.empty() ? account.GetCurrency() : list.front().Bill.Currency;
  list = FulFill(std::move(list), account, req.Period, currency, req.Granularity, req.GroupBy);
  Finish(list);
  ApplyPrev(list);
  if (dis_f) ApplyFuncToABill(list, dis_f);
  if (!req.SkipOverride) OverridePayment(list, account, req.Includes);
  Finish(list);
  list = TrimFirst(std::move(list));
  if (req.SkipRows) DropRows(list);
  return list;
}

ABillList FulFill(ABillList list, const Account& account, const common::TimePeriod& tp,
                  std::string_view currency, std::string_view granularity, std::string_view group_by) {
  const std::vector<std::string> stamps = granularity == kMonthly ? tp.ToMonthList() : tp.ToDayList();
  // The first input bill of each timestamp; the listed timestamps are unique.
  std::unordered_map<std::string, size_t> first;
  for (size_t i = 0; i < list.size(); ++i) first.emplace(list[i].Bill.Timestamp, i);
  ABillList out;
  out.reserve(stamps.size());
  for (const auto& ts : stamps) {
    if (auto it = first.find(ts); it != first.end()) {
      out.push_back(std::move(list[it->second]));
      first.erase(it);
      continue;
    }
    ABill b = NewABill(account, ts, granularity, currency, group_by);
    b.Bill.NoData = true;
    out.push_back(std::move(b));
  }
  SortAsc(out);
  return out;
}

void FullFillGroups(ABillList& list) {
  std::map<std::string, std::string> keys;  // key -> description of its last occurrence
  for (const auto& b : list) {
    for (const auto& g : b.Groups) keys[g.GroupKey.Key] = g.GroupKey.Desc;
  }
  for (auto& b : list) {
    std::unordered_map<std::string_view, bool> have;
    for (const auto& g : b.Groups) have[g.GroupKey.Key] = true;
    std::vector<const std::pair<const std::string, std::string>*> missing;
    for (const auto& kv : keys) {
      if (!have.contains(kv.first)) missing.push_back(&kv);
    }
    for (const auto* kv : missing) {
      b.Groups.push_back(
          NewABillGroup(kv->first, kv->second, b.Bill.Granularity, b.Bill.Timestamp, b.Bill.Currency));
    }
  }
}

void ApplyPrev(ABillList& list) {
  SortAsc(list);
  for (size_t i = 1; i < list.size(); ++i) {
    const std::string& g = list[i].Bill.Granularity;
    if (g == kMonthly) {
      list[i].WithLastMonth(&list[i - 1]);
    } else if (g == kDaily) {
      list[i].WithYesterday(&list[i - 1]);
    }
  }
}

void OverridePayment(ABillList& list, const Account& account, const Includes& includes) {
  for (auto& b : list) {
    auto last = common::LastMonthString(b.Bill.Timestamp);
    const std::string last_month = last ? *last : std::string();
    for (auto& g : b.Groups) {
      OverridePayment(account, b.Bill.Timestamp, b.GroupBy, g, includes);
      OverridePayment(account, last_month, b.GroupBy, g, includes);
    }
    b.Finish();
  }
}

namespace {

void ConvertBill(Bill& bill, std::string_view to, const RateForCalc& this_month, const RateForCalc& last_month) {
  bill.ApplyExchange(to, this_month.Rate, last_month.Rate);
}

}  // namespace

void ApplyExchange(ABillList& list, const ExchangeSet& ex_set, std::string_view to_currency) {
  if (to_currency.empty()) return;
  for (auto& b : list) {
    auto [this_month, last_month] = ex_set.GetRateTwoMonths(b.Bill.Timestamp, b.Bill.Currency, to_currency);
    ConvertBill(b.Bill, to_currency, this_month, last_month);
    if (!b.RateList) b.RateList.emplace();
    b.RateList->push_back(this_month);
    b.RateList->push_back(last_month);
    for (auto& g : b.Groups) {
      ConvertBill(g.Bill, to_currency, this_month, last_month);
      if (!g.Rows) continue;
      for (auto& r : *g.Rows) ConvertBill(r.Bill, to_currency, this_month, last_month);
    }
  }
}

void Finish(ABillList& list) {
  for (auto& b : list) b.Finish();
}

void SkipZero(ABillList& list) {
  for (auto& b : list) b.SkipZero();
}

ABillList TrimFirst(ABillList list) {
  if (!list.empty()) list.erase(list.begin());
  return list;
}

void DropRows(ABillList& list) {
  for (auto& b : list) {
    for (auto& g : b.Groups) g.Rows.reset();
  }
}

void GenRowId(ABillList& list) {
  for (auto& b : list) {
    for (auto& g : b.Groups) {
      if (!g.Rows) continue;
      internal::ForEachRowFetchingAhead(*g.Rows, [](ABillGroupRow& r) { r.Id = r.GetId(); });
    }
  }
}

void ApplyFuncToABill(ABillList& list, const ABillFunc& f) {
  for (auto& b : list) f(b);
}

std::pair<ABill*, bool> HasTimestamp(ABillList& list, std::string_view ts) {
  ABill* b = GetABillByTimestamp(list, ts);
  return {b, b != nullptr};
}

ABill* GetABillByTimestamp(ABillList& list, std::string_view ts) {
  for (auto& b : list) {
    if (b.Bill.Timestamp == ts) return &b;
  }
  return nullptr;
}

ABill* GetABill(ABillList& list, std::string_view account_id) {
  for (auto& b : list) {
    if (b.Id == account_id) return &b;
  }
  return nullptr;
}

std::string GetAccountId(const ABillList& list) { return list.empty() ? std::string() : list.front().Id; }

std::string GetGroupBy(const ABillList& list) { return list.empty() ? std::string() : list.front().GroupBy; }

std::string GetCurrency(const ABillList& list) { return list.empty() ? "CNY" : list.front().Bill.Currency; }

common::TimePeriod GetTimePeriod(const ABillList& list) {
  if (list.empty()) return {};
  return common::TimePeriod{list.front().Bill.Timestamp, list.back().Bill.Timestamp};
}

void SortAsc(ABillList& list) {
  std::sort(list.begin(), list.end(),
            [](const ABill& a, const ABill& b) { return a.Bill.Timestamp < b.Bill.Timestamp; });
}

void SortDesc(ABillList& list) {
  std::sort(list.begin(), list.end(),
            [](const ABill& a, const ABill& b) { return a.Bill.Timestamp > b.Bill.Timestamp; });
}

std::map<GroupKey, ABillGroupList> MapByABillGroup(const ABillList& list) {
  std::map<GroupKey, ABillGroupList> out;
  for (const auto& b : list) {
    for (const auto& g : b.Groups) out[g.GroupKey].push_back(g);
  }
  return out;
}

namespace {

template <class F>
double Sum(const ABillList& list, F&& value) {
  double s = 0;
  for (const auto& b : list) s += value(b.Bill);
  return s;
}

template <class F>
std::vector<double> Series(const ABillList& list, F&& value) {
  std::vector<double> v;
  v.reserve(list.size());
  for (const auto& b : list) v.push_back(value(b));
  return v;
}

double InvoiceOf(const ABill& b) { return Bill::TotalOf(b.Bill.Invoice.Curr); }
double DisRateOfBill(const ABill& b) { return b.DisRate(); }
double CouponOf(const ABill& b) { return Bill::TotalOf(b.Bill.Coupon); }

}  // namespace

double Price(const ABillList& list) {
  return Sum(list, [](const Bill& b) { return Bill::TotalOf(b.Price); });
}
double Invoice(const ABillList& list) {
  return Sum(list, [](const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); });
}
double Discount(const ABillList& list) {
  return Sum(list, [](const Bill& b) { return Bill::TotalOf(b.Discount.Curr); });
}
double Coupon(const ABillList& list) {
  return Sum(list, [](const Bill& b) { return Bill::TotalOf(b.Coupon); });
}
double Payment(const ABillList& list) {
  return Sum(list, [](const Bill& b) { return Bill::TotalOf(b.Payment.Curr); });
}

double DisRate(const ABillList& list) {
  Decimal sp, si;
  for (const auto& b : list) {
    sp += Decimal::FromDouble(Bill::TotalOf(b.Bill.Price));
    si += Decimal::FromDouble(Bill::TotalOf(b.Bill.Invoice.Curr));
  }
  sp = sp.Abs();
  si = si.Abs();
  if (sp.IsZero() || si.IsZero() || si > sp) return 1;
  auto r = si.Div(sp, 4);
  return r ? r->ToDouble() : 1;
}

std::string DisRateString(const ABillList& list) { return DisRateText(DisRate(list)); }

double DisAmount(const ABillList& list) {
  const double sp = std::fabs(Price(list));
  const double si = std::fabs(Invoice(list));
  if (sp == 0 || si == 0 || sp <= si) return 0;
  return common::RoundFloat64(std::fabs(sp - si), 4);
}

Decimal DisAmountTotal(const ABillList& list) {
  Decimal sum;
  for (const auto& b : list) {
    sum += Decimal::FromDouble(Bill::TotalOf(b.Bill.Price)) - Decimal::FromDouble(Bill::TotalOf(b.Bill.Invoice.Curr));
  }
  return sum.Round(2);
}

double DisRateLatest(const ABillList& list) { return list.empty() ? 1 : list.back().DisRate(); }

double DisRateSlope(const ABillList& list) { return CalcSlope(Series(list, DisRateOfBill), 0.5); }
double InvoiceSlope(const ABillList& list) { return CalcSlope(Series(list, InvoiceOf), 0.5); }
double CouponSlope(const ABillList& list) { return CalcSlope(Series(list, CouponOf), 0.5); }

std::string CalcInvoiceSlopAsIcon(const ABillList& list) { return InvoiceSlopeIcon(InvoiceSlope(list)); }
std::string CalcDisRateSlopAsIcon(const ABillList& list) { return DisRateSlopeIcon(DisRateSlope(list)); }

double PaymentAvg(const ABillList& list, std::span<const std::string> ts_to_skip) {
  double sum = 0;
  size_t n = 0;
  for (const auto& b : list) {
    if (b.Bill.NoData) continue;
    if (std::find(ts_to_skip.begin(), ts_to_skip.end(), b.Bill.Timestamp) != ts_to_skip.end()) continue;
    sum += Bill::TotalOf(b.Bill.Payment.Curr);
    ++n;
  }
  if (n == 0) return 0;
  return common::RoundFloat64(sum / static_cast<double>(n), 6);
}

std::vector<UnitValue> AsGroupListSortByPaymentDesc(const ABillList& list) {
  std::vector<UnitValue> out;
  std::unordered_map<std::string, size_t> index;
  for (const auto& b : list) {
    if (b.Bill.NoData) continue;
    for (const auto& g : b.Groups) {
      auto [it, fresh] = index.emplace(g.GroupKey.Key, out.size());
      if (fresh) out.push_back(UnitValue{g.GroupKey.Key, 0, {}});
      out[it->second].Value += Bill::TotalOf(g.Bill.Payment.Curr);
    }
  }
  std::sort(out.begin(), out.end(), [](const UnitValue& a, const UnitValue& b) { return a.Value > b.Value; });
  return out;
}

}  // namespace nurv::base
