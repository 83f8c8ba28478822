#include "bill/cost_brief.h"

#include <algorithm>
#include <cmath>

#include "base/contract/bill_request.h"
#include "base/core/user.h"
#include "base/contract/bill_views_api.h"
#include "base/model/abill.h"
#include "base/model/exchange.h"
#include "base/model/pbill.h"
#include "bill/manager.h"
#include "common/round.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "error/nerr.h"

namespace nurv::bill {

namespace {

constexpr size_t kTop = 5;

double PaymentCurr(const base::Bill& b) { return b.Payment.Curr ? b.Payment.Curr->Total : 0; }
double PaymentPrev(const base::Bill& b) { return b.Payment.Prev ? b.Payment.Prev->Total : 0; }

// Adds a bill's groups to the service sums (a "total" bill has none).
void AddServices(std::vector<BriefService>& services, const base::ABill& bill) {
  if (bill.GroupBy == "total") return;
  for (const auto& g : bill.Groups) {
    auto it = std::find_if(services.begin(), services.end(), [&](const BriefService& s) { return s.Key == g.GroupKey.Key; });
    if (it == services.end()) {
      services.push_back(BriefService{g.GroupKey.Key, {}, 0, 0});
      it = std::prev(services.end());
    }
    it->Name = g.GroupKey.Desc.empty() ? g.GroupKey.Key : g.GroupKey.Desc;
    it->Current += PaymentCurr(g.Bill);
    it->Previous += PaymentPrev(g.Bill);
  }
}

}  // namespace

double briefRound(double v) { return common::RoundFloat64(v, 2); }

CostBriefItem briefItem(std::string id, std::string name, std::string provider, double amount, double previous,
                        double total) {
  CostBriefItem item;
  item.Id = std::move(id);
  item.Name = std::move(name);
  item.Provider = std::move(provider);
  item.Amount = briefRound(amount);
  item.Previous = briefRound(previous);
  item.Delta = briefRound(amount - previous);
  item.SharePct = total != 0 ? briefRound(amount * 100 / total) : 0;
  return item;
}

void topBriefItems(std::vector<CostBriefItem>& items, size_t limit) {
  std::sort(items.begin(), items.end(), [](const CostBriefItem& a, const CostBriefItem& b) {
    if (a.Amount != b.Amount) return a.Amount > b.Amount;
    return a.Id < b.Id;
  });
  if (items.size() > limit) items.resize(limit);
}

std::vector<CostBriefItem> finishBriefServices(const std::vector<BriefService>& services, double total) {
  std::vector<CostBriefItem> items;
  items.reserve(services.size());
  for (const auto& s : services) items.push_back(briefItem(s.Key, s.Name, {}, s.Current, s.Previous, total));
  topBriefItems(items, kTop);
  return items;
}

Result<CostBrief> Manager::GetCostBrief(const base::ReqMeta& meta, const CostBriefRequest& req,
                                        const common::ZonedTime& now) {
  const std::string this_month = now.MonthText();
  const std::string month = req.Month.empty() ? this_month : req.Month;
  if (!IsLayoutMonth(month)) return Fail(Error::Plain("month must be YYYY-MM"));
  if (month > this_month) return Fail(Error::Plain("month cannot be in the future"));
  const std::string scope = req.Scope.empty() ? "all" : req.Scope;
  if (scope != "all" && scope != "account") return Fail(Error::Plain("scope must be all or account"));
  if (scope == "account" && req.AccountId.empty()) return Fail(Error::Plain("accountId is required for account scope"));
  std::string currency = req.Currency;
  if (currency.empty() && meta.User) currency = meta.User->Currency;
  if (currency.empty()) return Fail(Error::Plain("currency is required"));

  CostBrief brief;
  brief.Scope = scope;
  brief.AccountId = req.AccountId;
  brief.Month = month;
  brief.Currency = currency;
  brief.PartialMonth = month == this_month;
  brief.GeneratedAt = now.Rfc3339Nano();
  brief.Notes = {"Amounts are recorded bill payments, not live usage or a forecast.",
                 "Provider sync status and exact sync time are unavailable; dataThrough identifies the billing month only."};
  auto previous_month = common::LastMonthString(month + "-01");
  if (!previous_month) return Fail(previous_month.error());
  if (brief.PartialMonth) {
    brief.Notes.emplace_back("The current month is incomplete; prior-month comparison is not a full-period comparison.");
  }
  std::vector<BriefService> services;

  if (scope == "all") {
    base::ListProvBillReq pbill_req;
    pbill_req.Granularity = "monthly";
    pbill_req.TimePeriod = {month, month};
    pbill_req.ToCurrency = currency;
    pbill_req.GroupBy = "service";
    auto pbills = ListPBills(meta, pbill_req, {}, {});
    if (!pbills) return Fail(pbills.error());
    auto has_data = [](const base::PBill& p) {
      return std::any_of(p.ABills.begin(), p.ABills.end(), [](const base::ABill& a) { return !a.Bill.NoData; });
    };
    for (const auto& p : *pbills) {
      if (p->Timestamp() == *previous_month && has_data(*p)) brief.ComparisonAvailable = true;
    }
    for (const auto& p : *pbills) {
      if (p->Timestamp() != month || !has_data(*p)) continue;
      auto set = CallerExchangeSet(meta);
      if (!set) return Fail(set.error());
      if (auto st = p->Finish(meta, *set, currency); !st) return Fail(st.error());
      brief.DataAvailable = true;
      brief.DataThrough = p->Timestamp();
      brief.Amount = briefRound(PaymentCurr(p->Bill));
      brief.Previous = briefRound(PaymentPrev(p->Bill));
      const double total = PaymentCurr(p->Bill);
      for (const auto& a : p->ABills) {
        brief.TopAccounts.push_back(
            briefItem(a.Id, a.Name, a.Type, PaymentCurr(a.Bill), PaymentPrev(a.Bill), total));
        AddServices(services, a);
      }
      topBriefItems(brief.TopAccounts, kTop);
      break;
    }
    brief.Notes.emplace_back("Resource details are available in account scope.");
  } else {
    auto done = AccountBrief(meta, req.AccountId, month, *previous_month, brief, services);
    if (!done) return Fail(done.error());
  }
  FinishBrief(brief, services);
  return brief;
}

Status Manager::AccountBrief(const base::ReqMeta& meta, std::string_view account_id, const std::string& month,
                             const std::string& previous_month, CostBrief& brief, std::vector<BriefService>& services) {
  const std::string& currency = brief.Currency;
  base::ListABillReq list_req;
  list_req.Query.Granularity = "monthly";
  list_req.Query.GroupBy = "service";
  list_req.Query.TimePeriod = {month, month};
  list_req.ToCurrency = currency;
  list_req.SkipRows = true;
  auto bills = ListABills(meta, account_id, list_req);
  if (!bills) return Fail(bills.error());
  for (const auto& b : *bills) {
    if (b.Bill.Timestamp == previous_month && !b.Bill.NoData) brief.ComparisonAvailable = true;
  }
  for (const auto& b : *bills) {
    if (b.Bill.Timestamp != month || b.Bill.NoData) continue;
    brief.DataAvailable = true;
    brief.DataThrough = b.Bill.Timestamp;
    brief.Amount = briefRound(PaymentCurr(b.Bill));
    brief.Previous = briefRound(PaymentPrev(b.Bill));
    AddServices(services, b);
    break;
  }
  return Ok();
}

void FinishBrief(CostBrief& brief, const std::vector<BriefService>& services) {
  brief.TopServices = finishBriefServices(services, brief.Amount);
  if (brief.DataAvailable && brief.Amount != 0) {
    double covered = 0;
    for (const auto& s : services) covered += s.Current;
    brief.ServiceCoveragePct = briefRound(covered * 100 / brief.Amount);
    if (*brief.ServiceCoveragePct < 99) {
      brief.Notes.emplace_back("Service breakdown does not cover all recorded cost for this provider mix.");
    }
  }
  if (brief.DataAvailable) {
    if (brief.ComparisonAvailable) {
      brief.Delta = briefRound(brief.Amount - brief.Previous);
      if (brief.Previous != 0) brief.DeltaPct = briefRound(brief.Delta * 100 / brief.Previous);
    } else {
      brief.Notes.emplace_back("Prior-month bill is unavailable; delta and percent change are not reported.");
    }
  } else {
    brief.Notes.emplace_back("No bill found for the requested month; zero is not asserted as spend.");
  }
}

}  // namespace nurv::bill
