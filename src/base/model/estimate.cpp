#include "base/model/estimate.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "common/round.h"

namespace nurv::base {

using common::Decimal;

Decimal MonthlyRunRate(const Decimal& amount, const common::ZonedTime& now) {
  const auto cal = now.Calendar();
  const int days = common::DaysIn(cal.month, cal.year);
  auto r = (amount * Decimal::FromInt(days)).Div(Decimal::FromInt(cal.day), 6);
  return r ? *r : amount;  // the day of the month is never 0
}

void ApplyActualEST(Bill& bill) {
  bill.Invoice.Est = bill.Invoice.Curr ? *bill.Invoice.Curr : NewAmount(bill.Currency);
  bill.Payment.Est = bill.Payment.Curr ? *bill.Payment.Curr : NewAmount(bill.Currency);
}

void ApplyLightweightEST(Bill& bill, const common::ZonedTime& now) {
  ApplyActualEST(bill);
  if (bill.Granularity != kMonthly || bill.Timestamp != now.MonthText()) return;
  for (Amount* est : {&*bill.Invoice.Est, &*bill.Payment.Est}) {
    est->OnDemand = MonthlyRunRate(Decimal::FromDouble(est->OnDemand), now).ToDouble();
    est->Total = est->OnDemand + est->Subscription;
  }
}

ABillList& WithLightweightEST(ABillList& list, const common::ZonedTime& now) {
  for (auto& b : list) {
    for (auto& g : b.Groups) {
      ApplyLightweightEST(g.Bill, now);
      if (!g.Rows) continue;
      for (auto& r : *g.Rows) ApplyLightweightEST(r.Bill, now);
    }
  }
  return list;
}

ABillList& WithActualEST(ABillList& list) {
  for (auto& b : list) {
    ApplyActualEST(b.Bill);
    for (auto& g : b.Groups) {
      ApplyActualEST(g.Bill);
      if (!g.Rows) continue;
      for (auto& r : *g.Rows) ApplyActualEST(r.Bill);
    }
  }
  return list;
}

namespace {

// What one row contributed over the history window.
struct Evidence {
  ABillGroupRowDimList dims;
  Amount invoice;
  Amount payment;
};

// Row id to evidence; ordered, so ids come out ascending.
using History = std::map<std::string, Evidence>;

std::string HistoryKey(const ABill& b, const ABillGroup& g) {
  std::string k = b.Id;
  k += '\0';
  k += g.Bill.Currency;
  k += '\0';
  k += g.GroupKey.Key;
  return k;
}

}  // namespace

void PopulateForecastRows(ABillList& forecasts, const ABillList& history, const common::ZonedTime& now) {
  const auto cal = now.Calendar();
  const std::string start =
      common::ZonedTime::Date(cal.year, cal.month, cal.day - 35, cal.hour, cal.minute, cal.second, cal.nsec,
                              now.Zone())
          .DayText();
  const std::string end = now.DayText();

  std::unordered_map<std::string, History> by_group;
  for (const auto& b : history) {
    if (b.Bill.NoData || b.Bill.Timestamp < start || b.Bill.Timestamp >= end) continue;
    for (const auto& g : b.Groups) {
      if (!g.Rows) continue;
      History& h = by_group[HistoryKey(b, g)];
      for (const auto& r : *g.Rows) {
        auto [it, fresh] = h.try_emplace(r.GetId());
        Evidence& e = it->second;
        if (fresh) {
          e.dims = r.Dims;
          e.invoice = NewAmount(g.Bill.Currency);
          e.payment = NewAmount(g.Bill.Currency);
        }
        if (r.Bill.Invoice.Curr) e.invoice.Add(*r.Bill.Invoice.Curr);
        if (r.Bill.Payment.Curr) e.payment.Add(*r.Bill.Payment.Curr);
      }
    }
  }

  for (auto& b : forecasts) {
    for (auto& g : b.Groups) {
      if (!(b.Bill.NoData || g.Bill.NoData)) continue;
      if (g.Rows && !g.Rows->empty()) continue;
      auto hit = by_group.find(HistoryKey(b, g));
      if (hit == by_group.end() || hit->second.empty()) continue;
      const History& h = hit->second;
      ABillGroupRowList rows;
      std::vector<const Evidence*> evidence;
      rows.reserve(h.size());
      for (const auto& [id, e] : h) {
        ABillGroupRow r;
        r.Id = id;
        r.Dims = e.dims;
        r.Bill = NewBill(b.Bill.Granularity, b.Bill.Timestamp, g.Bill.Currency);
        rows.push_back(std::move(r));
        evidence.push_back(&e);
      }
      const Amount invoice_est = g.Bill.Invoice.Est ? *g.Bill.Invoice.Est : NewAmount(g.Bill.Currency);
      const Amount payment_est = g.Bill.PaymentEstimate();
      for (int measure = 0; measure < 2; ++measure) {
        const bool invoice = measure == 0;
        for (double Amount::*part : {&Amount::OnDemand, &Amount::Subscription}) {
          const double value = (invoice ? invoice_est : payment_est).*part;
          double total = 0;
          size_t last = rows.size();
          for (size_t i = 0; i < rows.size(); ++i) {
            const double w = (invoice ? evidence[i]->invoice : evidence[i]->payment).*part;
            if (w > 0) {
              total += w;
              last = i;
            }
          }
          if (!(total > 0)) continue;
          double remaining = value;
          for (size_t i = 0; i < rows.size(); ++i) {
            const double w = (invoice ? evidence[i]->invoice : evidence[i]->payment).*part;
            if (!(w > 0)) continue;
            const double share = i == last ? remaining : common::RoundFloat64(value * w / total, 6);
            remaining -= share;
            Bill& rb = rows[i].Bill;
            Amount& est = invoice ? *rb.Invoice.Est : rb.EnsurePaymentEstimate();
            est.*part = share;
            est.Total = est.OnDemand + est.Subscription;
          }
        }
      }
      g.Rows = std::move(rows);
    }
  }
}

}  // namespace nurv::base
