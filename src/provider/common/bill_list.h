// List operations over a provider's stored bill rows that read nothing but
// the provider's traits: grouping by period and by dimension, sums (exact,
// split into on-demand and subscription, converted), filters, account bills.
//
// A provider fills a traits type (see README.md):
//   struct MyTraits {
//     using Row = MyGroupBill;                       // holds `base::BillBase Base`
//     static constexpr std::string_view kGroupTable = "my_group_bill_v2";
//     static constexpr std::string_view kResourceTable = "my_resource_bill_v2";
//     static std::span<const DimColumn<Row>> Dims(); // group-by words, in row-dimension order
//     static std::span<const std::string_view> AmountColumns();
//     static Figures FiguresOf(const Row&);          // the six figures, exact
//     static common::Decimal EstOf(const Row&, const common::ZonedTime& now);
//     static bool IsOnDemand(const Row&);
//     static int64_t ResourceCountOf(const Row&);
//     // optional: GroupBillKey's "tag::k" form (first tag bill of key k)
//     static std::optional<std::string> TagValueOf(const Row&, std::string_view key);
//     static std::vector<base::Tags> TagListOf(const Row&);
//     static std::string_view CurrencyFor(std::string_view location);
//   };
// Rows are handed around by pointer (RowRefs); nothing here copies a row or
// returns an error. Not safe for concurrent mutation of the rows.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/model/abill.h"
#include "base/model/account.h"
#include "base/model/amount.h"
#include "base/model/estimate.h"
#include "base/model/exchange.h"
#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/time_period.h"
#include "common/zoned_time.h"

namespace nurv::provider::common {

using nurv::common::Decimal;

// One group-by word of a provider: the row's key and description, where
// they are stored, and how the row answers them.
template <class Row>
struct DimColumn {
  std::string_view group_by;     // as the row dimensions name it ("chargeType")
  std::string_view key_column;   // column of the key
  std::string_view desc_column;  // column of the description; empty for none
  std::string_view json_field;   // JSON key of the key field
  std::string (*key)(const Row&);
  std::string (*desc)(const Row&);
};

// The six figures of a row, exact.
struct Figures {
  Decimal Price, Discount, Invoice, Coupon, Payment, Arrears;
};
using Figure = Decimal Figures::*;

// Period and currency of a row: in its BillBase `Base`, or (tag bills) in
// fields of its own.
template <class Row>
const std::string& GranularityOf(const Row& r) {
  if constexpr (requires { r.Base.Granularity; }) return r.Base.Granularity; else return r.Granularity;
}
template <class Row>
const std::string& TimestampOf(const Row& r) {
  if constexpr (requires { r.Base.Timestamp; }) return r.Base.Timestamp; else return r.Timestamp;
}
template <class Row>
const std::string& CurrencyOf(const Row& r) {
  if constexpr (requires { r.Base.Currency; }) return r.Base.Currency; else return r.Currency;
}

inline constexpr std::string_view kTotal = "total";
inline constexpr std::string_view kTagPrefix = "tag::";

// Halves to even, as the group bill of a list rounds its rows.
Decimal RoundHalfEven(const Decimal& d, int32_t places);
std::string LowerAscii(std::string_view s);

template <class Traits>
using RowRefs = std::vector<const typename Traits::Row*>;

template <class Traits>
RowRefs<Traits> Refs(const std::vector<typename Traits::Row>& rows) {
  RowRefs<Traits> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(&r);
  return out;
}

// The group-by word (compared lower-cased), or null.
template <class Traits>
const DimColumn<typename Traits::Row>* FindDim(std::string_view group_by) {
  const std::string want = LowerAscii(group_by);
  for (const auto& d : Traits::Dims()) {
    if (LowerAscii(d.group_by) == want) return &d;
  }
  return nullptr;
}

template <class Traits>
base::ABillGroupRowDimList ToABillGroupRowDim(const typename Traits::Row& row) {
  base::ABillGroupRowDimList out;
  for (const auto& d : Traits::Dims()) {
    out.push_back(base::ABillGroupRowDim{std::string(d.group_by), base::GroupKey{d.key(row), d.desc(row)}});
  }
  return out;
}

// Rows that each carry one tag (tag bills): Traits::TagOf(row) gives its
// tag key and value. Their grouping by "tag::k" and "tag" differs from that
// of plain rows.
template <class Traits>
concept TagRowTraits = requires(const typename Traits::Row& r) {
  { Traits::TagOf(r) } -> std::convertible_to<std::pair<std::string, std::string>>;
};

// "k=v", the text of a tag pair in group keys and dimension lists.
std::string TagPairText(std::string_view key, std::string_view value);

// The row's dimension list; a tag row adds its tag as a seventh dimension
// ("tag::k", key v, desc "k=v").
template <class Traits>
base::ABillGroupRowDimList RowDims(const typename Traits::Row& row) {
  auto dims = ToABillGroupRowDim<Traits>(row);
  if constexpr (TagRowTraits<Traits>) {
    const auto [k, v] = Traits::TagOf(row);
    dims.push_back(base::ABillGroupRowDim{std::string(kTagPrefix) + k, base::GroupKey{v, TagPairText(k, v)}});
  }
  return dims;
}

// True when any filter dimension (by group-by word) lists the row's key.
template <class Traits>
bool InDim(const typename Traits::Row& row, const base::Includes& includes) {
  for (const auto& dim : includes.Dimensions) {
    const auto* d = FindDim<Traits>(dim.Key);
    if (d != nullptr && dim.HasValue(d->key(row))) return true;
  }
  return false;
}

// The rows not in the filter's dimensions; the tag is not matched.
template <class Traits>
RowRefs<Traits> SkipBills(const RowRefs<Traits>& rows, const base::Includes& filter) {
  if (filter.IsEmpty()) return rows;
  RowRefs<Traits> out;
  for (const auto* r : rows) {
    if (!InDim<Traits>(*r, filter)) out.push_back(r);
  }
  return out;
}

// Period -> rows; monthly lists (decided by the first row) by YYYY-MM.
std::string MonthKey(std::string_view timestamp);
template <class Traits>
std::map<std::string, RowRefs<Traits>> GroupByTimestamp(const RowRefs<Traits>& rows) {
  std::map<std::string, RowRefs<Traits>> out;
  if (rows.empty()) return out;
  const bool monthly = GranularityOf(*rows.front()) == "monthly";
  for (const auto* r : rows) out[monthly ? MonthKey(TimestampOf(*r)) : TimestampOf(*r)].push_back(r);
  return out;
}

template <class Traits>
struct Grouped {
  std::map<std::string, RowRefs<Traits>> rows;
  std::map<std::string, base::GroupKey> keys;
};

// By a group-by word; anything else puts every row under "total". Tag rows
// also group by "tag::k" (only the rows of key k, one group "k=v" per value)
// and by "tag" (the rows with an empty key).
template <class Traits>
Grouped<Traits> GroupBills(const RowRefs<Traits>& rows, std::string_view group_by) {
  Grouped<Traits> out;
  if constexpr (TagRowTraits<Traits>) {
    const bool prefixed = group_by.starts_with(kTagPrefix);
    if (prefixed || LowerAscii(group_by) == "tag") {
      const std::string tag_key(prefixed ? group_by.substr(kTagPrefix.size()) : "");
      for (const auto* r : rows) {
        const auto [k, v] = Traits::TagOf(*r);
        if (k != tag_key) continue;
        const std::string text = TagPairText(k, v);
        out.rows[text].push_back(r);
        out.keys[text] = base::GroupKey{v, text};
      }
      return out;
    }
  }
  const auto* d = FindDim<Traits>(group_by);
  if (d == nullptr) {
    out.rows[std::string(kTotal)] = rows;
    out.keys[std::string(kTotal)] = base::GroupKey{std::string(kTotal), ""};
    return out;
  }
  for (const auto* r : rows) {
    std::string key = d->key(*r);
    out.rows[key].push_back(r);
    out.keys[key] = base::GroupKey{key, d->desc(*r)};
  }
  return out;
}

// The group keys alone; with Traits::TagValueOf, "tag::k" (and "tag") group
// by the row's first tag bill of that key, "k=unassigned" without one;
// without it they fall to "total".
//
// Tag rows: "tag" (any letter case) gives every row's "k=v"; "tag::k" falls
// to "total" like any other unknown word.
template <class Traits>
std::map<std::string, base::GroupKey> GroupBillKey(const RowRefs<Traits>& rows, std::string_view group_by) {
  if constexpr (TagRowTraits<Traits>) {
    if (LowerAscii(group_by) != "tag") return GroupBills<Traits>(rows, FindDim<Traits>(group_by) ? group_by : kTotal).keys;
    std::map<std::string, base::GroupKey> out;
    for (const auto* r : rows) {
      const auto [k, v] = Traits::TagOf(*r);
      const std::string text = TagPairText(k, v);
      out[text] = base::GroupKey{v, text};
    }
    return out;
  }
  if constexpr (requires(const typename Traits::Row& r) { Traits::TagValueOf(r, group_by); }) {
    const bool tag = group_by.starts_with(kTagPrefix) || LowerAscii(group_by) == "tag";
    if (tag) {
      const std::string tag_key(group_by.starts_with(kTagPrefix) ? group_by.substr(kTagPrefix.size()) : "");
      std::map<std::string, base::GroupKey> out;
      for (const auto* r : rows) {
        auto v = Traits::TagValueOf(*r, tag_key);
        const std::string value = v ? *v : "unassigned";
        const std::string text = TagPairText(tag_key, value);
        out[text] = base::GroupKey{value, text};
      }
      return out;
    }
  }
  return GroupBills<Traits>(rows, group_by).keys;
}

// Exact sum of one figure.
template <class Traits>
Decimal Sum(const RowRefs<Traits>& rows, Figure f) {
  Decimal s;
  for (const auto* r : rows) s += Traits::FiguresOf(*r).*f;
  return s;
}

// One figure of a row as an Amount: rounded to 6 places (halves away from
// zero), in the on-demand or subscription part and the total.
template <class Traits>
base::Amount RowAmount(const typename Traits::Row& row, const Decimal& value) {
  base::Amount a = base::NewAmount(CurrencyOf(row));
  const double v = value.Round(6).ToDouble();
  a.Total = v;
  (Traits::IsOnDemand(row) ? a.OnDemand : a.Subscription) = v;
  return a;
}

// The row amounts of a value (value_of(row) -> Decimal) added in list
// order; the last row's currency, `empty_currency` for an empty list.
template <class Traits, class ValueOf>
base::Amount SumAsAmountOf(const RowRefs<Traits>& rows, ValueOf value_of, std::string_view empty_currency = {}) {
  base::Amount s = base::NewAmount(empty_currency);
  for (const auto* r : rows) {
    auto a = RowAmount<Traits>(*r, value_of(*r));
    s.Add(a);
    s.Currency = a.Currency;
  }
  return s;
}
template <class Traits>
base::Amount SumAsAmount(const RowRefs<Traits>& rows, Figure f, std::string_view empty_currency = {}) {
  return SumAsAmountOf<Traits>(
      rows, [f](const typename Traits::Row& r) { return Traits::FiguresOf(r).*f; }, empty_currency);
}

// One figure converted to `target` with the set's rate of each row's month
// (1 when none is known), summed exactly.
template <class Traits>
Decimal SumWithExchange(const RowRefs<Traits>& rows, const base::ExchangeSet& set, std::string_view target,
                        Figure f) {
  Decimal s;
  for (const auto* r : rows) {
    const auto rate = set.GetRate(TimestampOf(*r), CurrencyOf(*r), target);
    s += (Traits::FiguresOf(*r).*f) * Decimal::FromDouble(rate.Rate);
  }
  return s;
}

// The figure an exchange sum adds: the invoice for the metric "invoice"
// (exactly), the payment for anything else.
inline Figure MetricFigure(std::string_view metric) {
  return metric == "invoice" ? &Figures::Invoice : &Figures::Payment;
}

// The bill of a non-empty list: figures rounded to 6 places halves to even,
// summed per on-demand and subscription part, then the lightweight estimate.
template <class Traits>
base::Bill ToBill(const RowRefs<Traits>& rows, const nurv::common::ZonedTime& now) {
  const auto& first = *rows.front();
  base::Bill bill = base::NewBill(GranularityOf(first), TimestampOf(first), CurrencyOf(first));
  static constexpr Figure kFigures[] = {&Figures::Price,   &Figures::Discount, &Figures::Invoice,
                                        &Figures::Coupon,  &Figures::Payment,  &Figures::Arrears};
  Decimal on[6], sub[6];
  for (const auto* r : rows) {
    const Figures f = Traits::FiguresOf(*r);
    const bool od = Traits::IsOnDemand(*r);
    for (int i = 0; i < 6; ++i) (od ? on[i] : sub[i]) += RoundHalfEven(f.*kFigures[i], 6);
  }
  base::OptAmount* targets[] = {&bill.Price, &bill.Discount.Curr, &bill.Invoice.Curr,
                             &bill.Coupon, &bill.Payment.Curr, &bill.Arrears};
  for (int i = 0; i < 6; ++i) {
    base::Amount a = base::NewAmount(CurrencyOf(first));
    a.OnDemand = on[i].ToDouble();
    a.Subscription = sub[i].ToDouble();
    a.Total = a.OnDemand + a.Subscription;
    *targets[i] = a;
  }
  base::ApplyLightweightEST(bill, now);
  return bill;
}

// A row's bill: each figure as RowAmount, then the lightweight estimate.
template <class Traits>
base::Bill RowBill(const typename Traits::Row& row, const nurv::common::ZonedTime& now) {
  base::Bill bill = base::NewBill(GranularityOf(row), TimestampOf(row), CurrencyOf(row));
  const Figures f = Traits::FiguresOf(row);
  bill.Price = RowAmount<Traits>(row, f.Price);
  bill.Discount.Curr = RowAmount<Traits>(row, f.Discount);
  bill.Invoice.Curr = RowAmount<Traits>(row, f.Invoice);
  bill.Coupon = RowAmount<Traits>(row, f.Coupon);
  bill.Payment.Curr = RowAmount<Traits>(row, f.Payment);
  bill.Arrears = RowAmount<Traits>(row, f.Arrears);
  base::ApplyLightweightEST(bill, now);
  return bill;
}

template <class Traits>
base::ABillGroupRow ToABillGroupRow(const typename Traits::Row& row, const nurv::common::ZonedTime& now) {
  base::ABillGroupRow out;
  out.Dims = RowDims<Traits>(row);
  out.Bill = RowBill<Traits>(row, now);
  return out;
}

inline double PaymentTotal(const base::Bill& b) { return b.Payment.Curr ? b.Payment.Curr->Total : 0; }

// The group of a list; none for an empty list, and none for a tag group-by
// unless the rows are tag rows.
template <class Traits>
std::optional<base::ABillGroup> ToABillGroup(const RowRefs<Traits>& rows, std::string_view group_by,
                                             std::string_view key, std::string_view desc, bool skip_rows,
                                             const nurv::common::ZonedTime& now) {
  if (rows.empty()) return std::nullopt;
  if (!TagRowTraits<Traits> && group_by.starts_with(kTagPrefix)) return std::nullopt;
  const auto& first = *rows.front();
  base::ABillGroup g = base::NewABillGroup(key, desc, GranularityOf(first), TimestampOf(first), CurrencyOf(first));
  g.Bill = ToBill<Traits>(rows, now);
  for (const auto* r : rows) g.ResourceCount += Traits::ResourceCountOf(*r);
  if (skip_rows) return g;
  base::ABillGroupRowList list;
  for (const auto* r : rows) list.push_back(ToABillGroupRow<Traits>(*r, now));
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return PaymentTotal(a.Bill) > PaymentTotal(b.Bill);
  });
  g.Rows = std::move(list);
  return g;
}

// One account bill per period, grouped by `group_by`.
template <class Traits>
base::ABillList ToABills(const RowRefs<Traits>& rows, const base::Account& account, std::string_view group_by,
                         bool skip_rows, const nurv::common::ZonedTime& now) {
  base::ABillList out;
  for (const auto& [ts, period] : GroupByTimestamp<Traits>(rows)) {
    const auto& first = *period.front();
    base::ABill bill = base::NewABill(account, ts, GranularityOf(first), CurrencyOf(first), group_by);
    const auto grouped = GroupBills<Traits>(period, group_by);
    for (const auto& [key, members] : grouped.rows) {
      if (members.empty()) continue;
      const auto& gk = grouped.keys.at(key);
      if (auto g = ToABillGroup<Traits>(members, group_by, gk.Key, gk.Desc, skip_rows, now)) {
        bill.Groups.push_back(std::move(*g));
      }
    }
    out.push_back(std::move(bill));
  }
  return out;
}

// Tag keys with their distinct values: keys by lower-cased text, values by bytes.
std::vector<base::Tags> MergeTagLists(const std::vector<std::vector<base::Tags>>& lists);
template <class Traits>
std::vector<base::Tags> Tags(const RowRefs<Traits>& rows) {
  std::vector<std::vector<base::Tags>> lists;
  for (const auto* r : rows) lists.push_back(Traits::TagListOf(*r));
  return MergeTagLists(lists);
}

// The group keys of a group-by, deduplicated (DedupeGroupKeys), in no
// particular order: "tag::k" gives the values of each row's first tag-list
// entry of key k (desc "k=v"), a dimension word each row's key and desc,
// anything else nothing; "total" (exactly) adds {"total", ""}.
template <class Traits>
base::GroupKeyList ListGroupDims(const RowRefs<Traits>& rows, std::string_view group_by);

struct GroupDimsAll {
  base::GroupKeyList keys;
  // group key -> the dimension list of every row filed under it, in row order.
  std::map<std::string, std::vector<base::ABillGroupRowDimList>> dims;
};
// As ListGroupDims, but an unknown group-by (and "total" in any case) gives
// every row {"total", "total"}, and each row's dimensions are filed under
// each of its keys.
template <class Traits>
GroupDimsAll ListGroupDimsAll(const RowRefs<Traits>& rows, std::string_view group_by);

namespace detail {
// The keys of one row for ListGroupDims(All); `all` selects the "total" rule
// of ListGroupDimsAll.
template <class Traits>
base::GroupKeyList RowGroupKeys(const typename Traits::Row& row, std::string_view group_by, bool all) {
  base::GroupKeyList out;
  if (group_by.starts_with(kTagPrefix)) {
    const std::string_view tag_key = group_by.substr(kTagPrefix.size());
    if (tag_key.empty()) return out;
    for (const auto& t : Traits::TagListOf(row)) {
      if (t.Key != tag_key) continue;
      if (t.Values) {
        for (const auto& v : *t.Values) out.push_back(base::GroupKey{v, TagPairText(tag_key, v)});
      }
      break;
    }
    return out;
  }
  if (const auto* d = FindDim<Traits>(group_by)) {
    out.push_back(base::GroupKey{d->key(row), d->desc(row)});
  } else if (all) {
    out.push_back(base::GroupKey{std::string(kTotal), std::string(kTotal)});
  }
  return out;
}
}  // namespace detail

template <class Traits>
base::GroupKeyList ListGroupDims(const RowRefs<Traits>& rows, std::string_view group_by) {
  base::GroupKeyList out;
  for (const auto* r : rows) {
    auto keys = detail::RowGroupKeys<Traits>(*r, group_by, false);
    out.insert(out.end(), keys.begin(), keys.end());
  }
  if (group_by == kTotal) out.push_back(base::GroupKey{std::string(kTotal), ""});
  base::DedupeGroupKeys(out);
  return out;
}

template <class Traits>
GroupDimsAll ListGroupDimsAll(const RowRefs<Traits>& rows, std::string_view group_by) {
  GroupDimsAll out;
  for (const auto* r : rows) {
    for (auto& k : detail::RowGroupKeys<Traits>(*r, group_by, true)) {
      out.dims[k.Key].push_back(ToABillGroupRowDim<Traits>(*r));
      out.keys.push_back(std::move(k));
    }
  }
  base::DedupeGroupKeys(out.keys);
  return out;
}

// Resource rows (rows with an `NRN`): by resource name, the last row of a
// name winning, or every row of a name in list order.
template <class Traits>
std::map<std::string, const typename Traits::Row*> GroupByNRN(const RowRefs<Traits>& rows) {
  std::map<std::string, const typename Traits::Row*> out;
  for (const auto* r : rows) out[r->NRN] = r;
  return out;
}
template <class Traits>
std::map<std::string, RowRefs<Traits>> GroupByNRNs(const RowRefs<Traits>& rows) {
  std::map<std::string, RowRefs<Traits>> out;
  for (const auto* r : rows) out[r->NRN].push_back(r);
  return out;
}
template <class Traits>
std::vector<std::string> NRNs(const RowRefs<Traits>& rows) {
  std::vector<std::string> out;
  for (const auto* r : rows) out.push_back(r->NRN);
  return out;
}
// The first row stamped exactly `timestamp`, or null.
template <class Traits>
const typename Traits::Row* HasTimestamp(const RowRefs<Traits>& rows, std::string_view timestamp) {
  for (const auto* r : rows) {
    if (TimestampOf(*r) == timestamp) return r;
  }
  return nullptr;
}
// The first row's currency; empty for an empty list.
template <class Traits>
std::string Currency(const RowRefs<Traits>& rows) {
  return rows.empty() ? std::string() : CurrencyOf(*rows.front());
}
// Every tag key of the rows once, in order of first appearance.
template <class Traits>
std::vector<std::string> TagKeys(const RowRefs<Traits>& rows) {
  std::vector<std::string> out;
  for (const auto* r : rows) {
    for (const auto& t : Traits::TagListOf(*r)) {
      if (std::find(out.begin(), out.end(), t.Key) == out.end()) out.push_back(t.Key);
    }
  }
  return out;
}

// One row per month or day of the period. The rows of a slot are merged
// into a copy of its first (Traits::Merge), so rows of the same resource
// under other charge types stay in the answer. A gap is a CopyBase of the
// list's first row, for monthly and daily slots alike, so it keeps the
// resource's name; only an empty list gives Traits::NewRow (unknown
// dimensions for months, empty for days). Sorted by timestamp.
template <class Traits>
std::vector<typename Traits::Row> FulFill(const RowRefs<Traits>& rows, const base::Account& account,
                                          const nurv::common::TimePeriod& period, std::string_view currency,
                                          std::string_view granularity) {
  using Row = typename Traits::Row;
  const bool monthly = granularity == "monthly";
  std::vector<Row> out;
  for (const auto& slot : monthly ? period.ToMonthList() : period.ToDayList()) {
    RowRefs<Traits> hits;
    for (const auto* r : rows) {
      if (r->Base.Timestamp == slot) hits.push_back(r);
    }
    if (!hits.empty()) {
      Row merged = *hits.front();
      Traits::Merge(merged, RowRefs<Traits>(hits.begin() + 1, hits.end()));
      out.push_back(std::move(merged));
      continue;
    }
    Row made = rows.empty() ? Traits::NewRow(account, granularity, currency, monthly) : Traits::CopyBase(*rows.front());
    made.Base.Timestamp = slot;
    out.push_back(std::move(made));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Row& a, const Row& b) { return a.Base.Timestamp < b.Base.Timestamp; });
  return out;
}

}  // namespace nurv::provider::common
