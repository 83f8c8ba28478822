#include "rbill/range.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "common/round.h"
#include "common/zoned_time.h"

namespace nurv::rbill {

namespace {

using base::ABillGroupRowDimList;
using base::Dimension;
using base::ListRBillRangeSummaryReq;
using base::Query;
using base::Sql;
using Currencies = std::set<std::string>;

constexpr std::string_view kResourceMode = "resource";
constexpr std::string_view kNotAssigned = "N/A";

// Days since 1970-01-01 of a "YYYY-MM-DD" text.
Result<int64_t> DayNumber(std::string_view text) {
  auto t = common::ParseTimeLayout(common::TimeLayout::kDay, text);
  if (!t) return Fail(t.error());
  int64_t sec = t->time.UnixSec();
  return sec >= 0 ? sec / 86400 : -((-sec + 86399) / 86400);
}

std::string DayText(int64_t days) {
  int64_t y = 0;
  int m = 0, d = 0;
  common::CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

double ParseAmount(std::string_view text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// A combination's entries as single-value dimensions.
std::vector<Dimension> ComboDimensions(const ABillGroupRowDimList& combo) {
  std::vector<Dimension> out;
  out.reserve(combo.size());
  for (const auto& d : combo) out.push_back(Dimension{d.GroupBy, {d.GroupKey.Key}});
  return out;
}

// The conditions of one combination joined with AND ("TRUE" without any);
// nullopt when the adapter cannot express it.
std::optional<Sql> ComboCondition(const DimensionsFn& dims, const ABillGroupRowDimList& combo) {
  if (!dims) return std::nullopt;
  auto conds = dims(ComboDimensions(combo));
  if (!conds) return std::nullopt;
  if (conds->empty()) return Sql("TRUE");
  return base::And(*conds);
}

// Included combinations joined with OR (an inexpressible one matches
// nothing); for excluded ones an inexpressible combination makes the whole
// request match nothing, since the rows it should take out are unknown.
// nullopt: the request matches nothing.
std::optional<Sql> CombosCondition(const DimensionsFn& dims, const std::vector<ABillGroupRowDimList>& combos,
                                   bool exclude) {
  Sql any;
  bool first = true;
  for (const auto& combo : combos) {
    auto c = ComboCondition(dims, combo);
    if (!c) {
      if (exclude) return std::nullopt;
      continue;
    }
    any.Add(first ? Sql("(") : Sql(" OR (")).Add(*c).Add(")");
    first = false;
  }
  if (first) return Sql("FALSE");
  return any;
}

struct Ranked {
  std::string NRN;
  double Amount = 0;
};

bool IsNrnKey(std::string_view key) { return common::EqualFold(key, "nrn"); }

// The filtered query of the request over the buckets; nullopt when it
// matches nothing.
std::optional<Query> BuildQuery(const Source& src, std::string_view user, std::string_view account,
                                const ListRBillRangeSummaryReq& req, const std::vector<std::string>& months,
                                const std::vector<std::string>& days) {
  Query q;
  q.Table(std::string(src.Table));
  q.Where(Sql("user_id=? AND account_id=?", std::string(user), std::string(account)));
  if (!months.empty() && !days.empty()) {
    q.Where(Sql("(granularity='monthly' AND \"timestamp\" = ANY(?)) OR (granularity='daily' AND \"timestamp\" = ANY(?))",
                months, days));
  } else if (!months.empty()) {
    q.Where(Sql("granularity='monthly' AND \"timestamp\" = ANY(?)", months));
  } else {
    q.Where(Sql("granularity='daily' AND \"timestamp\" = ANY(?)", days));
  }
  // Resource names are filtered here and virtual tags by Prepare; the
  // adapter translates the rest.
  std::vector<Dimension> dims;
  for (const auto& d : req.Includes.Dimensions) {
    if (IsNrnKey(d.Key)) {
      q.Where(Sql("nrn = ANY(?)", d.Values));
    } else if (!d.Key.starts_with(base::kVTagGroupByPrefix)) {
      dims.push_back(d);
    }
  }
  if (!dims.empty()) {
    if (!src.Dimensions) return std::nullopt;
    auto conds = src.Dimensions(dims);
    if (!conds) return std::nullopt;
    for (auto& c : *conds) q.Where(std::move(c));
  }
  if (!req.AllowedNrns.empty()) q.Where(Sql("nrn = ANY(?)", req.AllowedNrns));
  if (!req.ExcludedNrns.empty()) q.Where(Sql("NOT (nrn = ANY(?))", req.ExcludedNrns));
  if (!req.IncludedDimCombos.empty()) {
    auto c = CombosCondition(src.Dimensions, req.IncludedDimCombos, false);
    if (!c) return std::nullopt;
    q.Where(std::move(*c));
  }
  if (!req.ExcludedDimCombos.empty()) {
    auto c = CombosCondition(src.Dimensions, req.ExcludedDimCombos, true);
    if (!c) return std::nullopt;
    q.Where(Sql("NOT (").Add(*c).Add(")"));
  }
  if (req.Includes.Tag && !req.Includes.Tag->Key.empty()) {
    const auto& tag = *req.Includes.Tag;
    if (tag.Values && !tag.Values->empty()) {
      q.Where(Sql("EXISTS (SELECT 1 FROM jsonb_array_elements(tag_bills) tag WHERE tag->>'tagKey'=? "
                  "AND tag->>'tagVal' = ANY(?))",
                  tag.Key, *tag.Values));
    } else {
      q.Where(Sql("EXISTS (SELECT 1 FROM jsonb_array_elements(tag_bills) tag WHERE tag->>'tagKey'=?)", tag.Key));
    }
  }
  return q;
}

double FactorOf(const Source& src, std::string_view ts, std::string_view cur, std::string_view metric) {
  return src.Factor ? src.Factor(ts, cur, metric) : 1;
}
double RateOf(const Source& src, std::string_view ts, std::string_view cur) {
  return src.Rate ? src.Rate(ts, cur) : 1;
}

Result<std::pair<std::vector<Ranked>, int64_t>> Rank(const Source& src, const Query& q,
                                                     const ListRBillRangeSummaryReq& req,
                                                     const std::vector<std::string>& months,
                                                     const std::vector<std::string>& days,
                                                     const std::set<std::string>& guessed) {
  bool invoice = req.SortBy == "invoice";
  std::string hook_metric = req.SortBy.empty() ? "payment" : req.SortBy;
  std::unordered_map<std::string, double> amounts;
  Accumulator add = [&](std::string_view nrn, std::string_view ts, std::string_view cur, double payment,
                        double inv) {
    double v = invoice ? inv : payment;
    amounts[std::string(nrn)] += v * FactorOf(src, ts, cur, hook_metric) * RateOf(src, ts, cur);
  };
  if (src.Stream) {
    if (auto st = src.Stream(q, add); !st) return Fail(st.error());
  } else {
    // The discount factor and the rate depend only on timestamp and
    // currency: they are worked out once per pair present and applied in the
    // sum, so the database answers one row per resource instead of one per
    // resource, timestamp and currency.
    Sql where = base::And(q.conditions());
    // One sum per resource with the factor of each row's pair; a row whose
    // currency the guess lacked is reported, and the sum is then run again
    // over every currency of the filtered rows.
    auto sum = [&](const Currencies& curs) -> Result<bool> {
      std::vector<std::string> k_ts, k_cur;
      std::vector<double> k_f;
      for (const auto* list : {&months, &days}) {
        for (const auto& ts : *list) {
          for (const auto& cur : curs) {
            k_f.push_back(FactorOf(src, ts, cur, hook_metric) * RateOf(src, ts, cur));
            k_ts.push_back(ts);
            k_cur.push_back(cur);
          }
        }
      }
      Sql s("SELECT nrn, SUM((");
      s.Add(invoice ? src.Invoice : src.Payment).Add(") * k.f), bool_or(k.f IS NULL) FROM ").ConfiguredIdent(src.Table);
      s.Add(Sql(" LEFT JOIN unnest(CAST(? AS text[]), CAST(? AS text[]), CAST(? AS float8[])) AS k(ts, cur, f)", k_ts,
                k_cur, k_f));
      s.Add(" ON \"timestamp\" = k.ts AND COALESCE(currency,'') = k.cur WHERE ").Add(where).Add(" GROUP BY nrn");
      auto rows = src.DB->Exec(s);
      if (!rows) return Fail(rows.error());
      amounts.clear();
      bool missed = false;
      for (size_t i = 0; i < rows->size(); ++i) {
        amounts[std::string(rows->Text(i, 0))] = ParseAmount(rows->Text(i, 1));
        missed = missed || rows->Text(i, 2) == "t";
      }
      return missed;
    };
    auto missed = sum(guessed);
    if (!missed) return Fail(missed.error());
    if (*missed) {
      Sql cq("SELECT DISTINCT COALESCE(currency,'') FROM ");
      cq.ConfiguredIdent(src.Table).Add(" WHERE ").Add(where);
      auto found = src.DB->Exec(cq);
      if (!found) return Fail(found.error());
      Currencies all;
      for (size_t i = 0; i < found->size(); ++i) all.emplace(found->Text(i, 0));
      auto again = sum(all);
      if (!again) return Fail(again.error());
    }
  }
  std::vector<Ranked> ranked;
  for (auto& [nrn, amount] : amounts) {
    if (amount > 0) ranked.push_back({nrn, amount});
  }
  int64_t total = req.SkipTotal ? 0 : static_cast<int64_t>(ranked.size());
  size_t n = req.Limit >= 1 && req.Limit <= 100 ? static_cast<size_t>(req.Limit) : 5;
  auto by_amount = [](const Ranked& a, const Ranked& b) {
    if (a.Amount != b.Amount) return a.Amount > b.Amount;
    return a.NRN < b.NRN;
  };
  if (ranked.size() > n) {
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end(), by_amount);
    ranked.resize(n);
  } else {
    std::sort(ranked.begin(), ranked.end(), by_amount);
  }
  return std::make_pair(std::move(ranked), total);
}

void ScaleAmount(base::OptAmount& a, double k) {
  if (a) a->ApplyDiscount(k);
}

// The discount factors on the six amounts of a charge item's bill.
void ScaleBill(base::Bill& b, double f, double g) {
  b.EnsurePaymentEstimate().ApplyDiscount(f);
  ScaleAmount(b.Payment.Curr, f);
  ScaleAmount(b.Invoice.Curr, g);
  ScaleAmount(b.Invoice.Est, g);
  ScaleAmount(b.Coupon, f);
  ScaleAmount(b.Arrears, f);
}

void AddInto(base::OptAmount& to, const base::OptAmount& from, std::string_view currency) {
  if (!from) return;
  if (!to) to = base::NewAmount(currency);
  to->Add(*from);
}

std::vector<std::string> Names(const std::vector<Ranked>& ranked) {
  std::vector<std::string> out;
  out.reserve(ranked.size());
  for (const auto& r : ranked) out.push_back(r.NRN);
  return out;
}

}  // namespace

namespace {

// The present candidates; also notes the currency of the row each probe
// found (a first guess at the currencies of the period).
Result<std::vector<std::string>> ProbeDates(const Source& src, std::string_view user, std::string_view account,
                                            std::string_view granularity, const std::vector<std::string>& candidates,
                                            Currencies* currencies) {
  const auto& Table = src.Table;
  const auto& DB = src.DB;
  if (candidates.empty()) return std::vector<std::string>{};
  if (granularity != base::kMonthly && granularity != base::kDaily) {
    return Fail(Error::Plain("invalid resource granularity"));
  }
  // The candidates travel as one array, so a long period costs one parameter.
  Sql full("SELECT d.ts, present.cur FROM unnest(CAST(? AS text[])) WITH ORDINALITY d(ts, n) JOIN LATERAL "
           "(SELECT COALESCE(b.currency,'') AS cur FROM ",
           candidates);
  full.ConfiguredIdent(Table).Add(" b WHERE b.user_id=").BindValue(std::string(user));
  full.Add(" AND b.account_id=").BindValue(std::string(account));
  full.Add(" AND b.granularity=").BindValue(std::string(granularity));
  full.Add(" AND b.\"timestamp\"=d.ts LIMIT 1) present ON TRUE ORDER BY d.n");
  auto rows = DB->Exec(full);
  if (!rows) return Fail(rows.error());
  std::vector<std::string> out;
  out.reserve(rows->size());
  for (size_t i = 0; i < rows->size(); ++i) {
    out.emplace_back(rows->Text(i, 0));
    if (currencies) currencies->emplace(rows->Text(i, 1));
  }
  return out;
}

Result<std::pair<std::vector<std::string>, std::vector<std::string>>> BucketsOf(const Source& src,
                                                                                 std::string_view user,
                                                                                 std::string_view account,
                                                                                 std::string_view start,
                                                                                 std::string_view end,
                                                                                 Currencies* currencies) {
  auto first = DayNumber(start);
  if (!first) return Fail(first.error());
  auto last = DayNumber(end);
  if (!last || *last < *first) return Fail(Error::Plain("invalid resource interval"));

  std::vector<std::string> month_candidates;
  for (int64_t d = *first; d <= *last;) {
    int64_t y = 0;
    int m = 0, day = 0;
    common::CivilFromDays(d, y, m, day);
    int64_t month_end = common::DaysFromCivil(y, m, common::DaysIn(m, y));
    if (day == 1 && month_end <= *last) {
      month_candidates.push_back(fmt::format("{:04}-{:02}", y, m));
      d = month_end + 1;
    } else {
      ++d;
    }
  }
  auto months = ProbeDates(src, user, account, base::kMonthly, month_candidates, currencies);
  if (!months) return Fail(months.error());
  std::unordered_set<std::string> whole(months->begin(), months->end());
  std::vector<std::string> day_candidates;
  for (int64_t d = *first; d <= *last; ++d) {
    std::string text = DayText(d);
    if (!whole.count(text.substr(0, 7))) day_candidates.push_back(std::move(text));
  }
  auto days = ProbeDates(src, user, account, base::kDaily, day_candidates, currencies);
  if (!days) return Fail(days.error());
  return std::make_pair(std::move(*months), std::move(*days));
}

}  // namespace

Result<std::vector<std::string>> Source::Dates(std::string_view user, std::string_view account,
                                               std::string_view granularity,
                                               const std::vector<std::string>& candidates) const {
  return ProbeDates(*this, user, account, granularity, candidates, nullptr);
}

Result<std::pair<std::vector<std::string>, std::vector<std::string>>> Source::Buckets(std::string_view user,
                                                                                       std::string_view account,
                                                                                       std::string_view start,
                                                                                       std::string_view end) const {
  return BucketsOf(*this, user, account, start, end, nullptr);
}

Result<ListResult> List(const Source& src, const base::ReqMeta& meta, const base::Account& account,
                        const ListRBillRangeSummaryReq& req) {
  std::string user = meta.Claim ? meta.Claim->UserId : std::string();
  return List(src, user, account.Id, req);
}

Result<ListResult> List(const Source& src, std::string_view user, std::string_view account,
                        const ListRBillRangeSummaryReq& in) {
  ListRBillRangeSummaryReq req = in;
  if (src.Prepare) {
    if (auto st = src.Prepare(req); !st) return Fail(st.error());
  }
  ListResult out;
  if (req.MatchesNoResource) return out;
  Currencies currencies;
  auto buckets = BucketsOf(src, user, account, req.TimePeriod.Start, req.TimePeriod.End, &currencies);
  if (!buckets) return Fail(buckets.error());
  auto& [months, days] = *buckets;
  if (months.empty() && days.empty()) return out;

  auto q = BuildQuery(src, user, account, req, months, days);
  if (!q) return out;
  auto ranked = Rank(src, *q, req, months, days, currencies);
  if (!ranked) return Fail(ranked.error());
  auto& [top, total] = *ranked;
  out.Total = total;
  if (top.empty()) return out;
  auto top_names = Names(top);

  Query load = *q;
  load.Where(Sql("nrn = ANY(?)", top_names)).Order(Sql("\"timestamp\" DESC"));
  auto rows = src.Load(load, !req.SummaryOnly);
  if (!rows) return Fail(rows.error());

  const bool convert = !req.ToCurrency.empty();
  std::unordered_map<std::string, base::RBillSummary> sums;
  // Charge items of each resource by code and name.
  std::unordered_map<std::string, std::unordered_map<std::string, base::ChargeItemRef>> items;
  for (auto& row : *rows) {
    auto it = sums.find(row.NRN);
    if (it == sums.end()) {
      base::RBillSummary s = row.Summary;
      s.Bill = base::NewBill(base::kDaily, req.TimePeriod.End, row.Currency);
      if (convert) s.Bill.Currency = req.ToCurrency;
      s.ChargeItems.clear();
      it = sums.emplace(row.NRN, std::move(s)).first;
    }
    base::RBillSummary& sum = it->second;
    if (src.Apply) src.Apply(row.Summary);
    double rate = RateOf(src, row.Timestamp, row.Currency);
    if (convert) row.Summary.Bill.ApplyExchange(req.ToCurrency, rate, rate);
    sum.Bill.AddBill(row.Summary.Bill);
    if (req.SummaryOnly) continue;
    if (convert) base::ExchangeChargeItems(row.Summary.ChargeItems, req.ToCurrency, rate, rate);
    double f = FactorOf(src, row.Timestamp, row.Currency, "payment");
    double g = FactorOf(src, row.Timestamp, row.Currency, "invoice");
    auto& known = items[row.NRN];
    for (auto& item : row.Summary.ChargeItems) {
      if (!item) continue;
      ScaleBill(item->Bill, f, g);
      for (auto& e : item->Elements) {
        if (e) ScaleBill(e->Bill, f, g);
      }
      std::string key = item->Code + '\0' + item->Name;
      auto [k, fresh] = known.emplace(key, item);
      if (fresh) {
        sum.ChargeItems.push_back(item);
      } else {
        k->second->Merge(*item);
      }
    }
  }

  if (req.ComparisonPeriod) {
    ListRBillRangeSummaryReq prev = req;
    prev.TimePeriod = *req.ComparisonPeriod;
    auto pb = src.Buckets(user, account, prev.TimePeriod.Start, prev.TimePeriod.End);
    if (!pb) return Fail(pb.error());
    if (!pb->first.empty() || !pb->second.empty()) {
      auto pq = BuildQuery(src, user, account, prev, pb->first, pb->second);
      if (pq) {
        pq->Where(Sql("nrn = ANY(?)", top_names));
        auto prows = src.Load(*pq, false);
        if (!prows) return Fail(prows.error());
        for (auto& row : *prows) {
          auto it = sums.find(row.NRN);
          if (it == sums.end()) continue;
          if (src.Apply) src.Apply(row.Summary);
          if (convert) {
            row.Summary.Bill.ApplyExchange(req.ToCurrency, RateOf(src, row.Timestamp, row.Currency),
                                           RateOf(src, row.Timestamp, row.Currency));
          }
          auto& bill = it->second.Bill;
          AddInto(bill.Payment.Prev, row.Summary.Bill.Payment.Curr, bill.Currency);
          AddInto(bill.Invoice.Prev, row.Summary.Bill.Invoice.Curr, bill.Currency);
        }
      }
    }
  }

  const bool invoice = req.SortBy == "invoice";
  for (const auto& r : top) {
    auto it = sums.find(r.NRN);
    if (it == sums.end()) continue;
    base::RBillSummary& s = it->second;
    auto& target = invoice ? s.Bill.Invoice.Curr : s.Bill.Payment.Curr;
    if (!target) target = base::NewAmount(s.Bill.Currency);
    target->Total = r.Amount;
    for (auto& item : s.ChargeItems) {
      item->UsageSum.clear();
      item->Finish();
    }
    std::stable_sort(s.ChargeItems.begin(), s.ChargeItems.end(), [](const auto& a, const auto& b) {
      return base::Bill::TotalOf(a->Bill.Payment.Curr) > base::Bill::TotalOf(b->Bill.Payment.Curr);
    });
    out.Summaries.push_back(std::move(s));
  }
  return out;
}

Status PrepareVTag(ListRBillRangeSummaryReq& req, const VTagSource& src) {
  auto [key, values] = req.GetVTagKeyAndValues();
  if (key.empty() || values.empty()) return Ok();
  bool not_assigned = std::find(values.begin(), values.end(), kNotAssigned) != values.end();
  auto listed = [&values](std::string_view v) { return std::find(values.begin(), values.end(), v) != values.end(); };

  if (src.Mode == kResourceMode) {
    if (!src.Assigned) return Fail(Error::Plain("virtual-tag resource marks are not available"));
    auto assigned = src.Assigned();
    if (!assigned) return Fail(assigned.error());
    if (not_assigned) {
      for (const auto& [nrn, tag] : *assigned) req.ExcludedNrns.push_back(nrn);
      return Ok();
    }
    std::unordered_set<std::string> allowed(req.AllowedNrns.begin(), req.AllowedNrns.end());
    std::vector<std::string> kept;
    for (const auto& [nrn, tag] : *assigned) {
      if (!listed(tag.Value)) continue;
      if (!allowed.empty() && !allowed.count(nrn)) continue;
      kept.push_back(nrn);
    }
    req.AllowedNrns = std::move(kept);
    if (req.AllowedNrns.empty()) req.MatchesNoResource = true;
    return Ok();
  }

  if (!src.Values || !src.Marks) return Fail(Error::Plain("virtual-tag dimension marks are not available"));
  auto vals = src.Values();
  if (!vals) return Fail(vals.error());
  auto marks = src.Marks();
  if (!marks) return Fail(marks.error());
  std::vector<ABillGroupRowDimList> selected;
  for (const auto& [id, value] : *vals) {
    auto m = marks->find(id);
    if (m == marks->end()) continue;
    const auto& combo = m->second.DimList;
    bool expressible = ComboCondition(src.Dimensions, combo).has_value();
    if (not_assigned) {
      // Rows of a marked combination that cannot be told apart would stay in
      // an exclusion: the request then matches nothing rather than widening.
      if (!expressible) {
        req.MatchesNoResource = true;
        return Ok();
      }
      req.ExcludedDimCombos.push_back(combo);
    } else if (expressible && listed(value)) {
      selected.push_back(combo);
    }
  }
  if (not_assigned) return Ok();
  if (!req.IncludedDimCombos.empty()) {
    std::vector<ABillGroupRowDimList> joined;
    for (const auto& earlier : req.IncludedDimCombos) {
      for (const auto& sel : selected) {
        ABillGroupRowDimList c = earlier;
        c.insert(c.end(), sel.begin(), sel.end());
        joined.push_back(std::move(c));
      }
    }
    req.IncludedDimCombos = std::move(joined);
  } else {
    req.IncludedDimCombos = std::move(selected);
  }
  if (req.IncludedDimCombos.empty()) req.MatchesNoResource = true;
  return Ok();
}

}  // namespace nurv::rbill
