// One page of a usage table: rows merged across periods, metadata for the
// client's filter controls, filters, the sort with its tie-breaks, and the
// loading of deferred details for the page's rows (and their ties) only.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "base/contract/usage_v2.h"
#include "common/json_in.h"

namespace nurv::base {

using common::Decimal;

namespace {

struct Source {
  std::string timestamp;
  UsageByGroupRef group;
};

struct DetailRows {
  std::vector<UsageByGroupRef> rows;
  std::vector<std::vector<Source>> sources;  // per row; empty for a single-period input
  std::vector<std::string> periods;
};

double Total(const OptAmount& a) { return Bill::TotalOf(a); }

void AddParts(OptAmount& dst, const Amount& src, std::string_view currency) {
  if (!dst) dst = NewAmount(currency);
  dst->Total += src.Total;
  dst->OnDemand += src.OnDemand;
  dst->Subscription += src.Subscription;
}

void AddParts(OptAmount& dst, const OptAmount& src, std::string_view currency) {
  if (src) AddParts(dst, *src, currency);
}

DetailRows detailRows(const UsageV2List& list) {
  DetailRows out;
  for (const auto& u : list) out.periods.push_back(u->Timestamp);
  if (list.size() == 1) {
    for (const auto& g : list.front()->ByGroup) out.rows.push_back(g);
    return out;
  }
  std::unordered_map<std::string, size_t> index;
  for (const auto& u : list) {
    for (const auto& g : u->ByGroup) {
      const std::string& key = g->UniqKey.empty() ? g->DimListId : g->UniqKey;
      auto [it, fresh] = index.emplace(key, out.rows.size());
      if (fresh) {
        auto row = std::make_shared<UsageByGroup>(*g);
        row->Bill = g->Bill.Copy();
        row->DeferredDetail = nullptr;
        row->UsageByUnit = {};
        row->PriceByUnit = {};
        row->RunningPeriodByUnit = {};
        row->OrderList = {};
        out.rows.push_back(std::move(row));
        out.sources.emplace_back();
      } else {
        auto& b = out.rows[it->second]->Bill;
        const auto& gb = g->Bill;
        const auto& cur = b.Currency;
        AddParts(b.Price, gb.Price, cur);
        b.EnsurePaymentEstimate();
        AddParts(b.Payment.Est, gb.PaymentEstimate(), cur);
        AddParts(b.Invoice.Est, gb.Invoice.Est, cur);
        AddParts(b.Payment.Curr, gb.Payment.Curr, cur);
        AddParts(b.Payment.Prev, gb.Payment.Prev, cur);
        AddParts(b.Invoice.Curr, gb.Invoice.Curr, cur);
        AddParts(b.Invoice.Prev, gb.Invoice.Prev, cur);
        AddParts(b.Coupon, gb.Coupon, cur);
      }
      out.sources[it->second].push_back(Source{u->Timestamp, g});
    }
  }
  return out;
}

using ColumnValue = std::variant<std::string, double>;

bool IsNumericColumn(std::string_view id) {
  return id == "payment" || id == "invoice" || id == "coupon" || id == "discount";
}

ColumnValue usageColumn(const UsageByGroup& g, std::string_view id) {
  if (id.starts_with("dim-")) {
    const auto* d = GetDim(g.DimList, id.substr(4));
    return d ? d->GroupKey.Key : std::string();
  }
  if (id == "chargeItem") return g.ChargeItemName.empty() ? g.ChargeItemCode : g.ChargeItemName;
  if (id == "payment") return Total(g.Bill.Payment.Curr);
  if (id == "invoice") return Total(g.Bill.Invoice.Curr);
  if (id == "coupon") return Total(g.Bill.Coupon);
  if (id == "discount") {
    double price = Total(g.Bill.Price), invoice = Total(g.Bill.Invoice.Curr);
    return price > 0 && invoice < price ? std::abs(invoice) / std::abs(price) : 0.0;
  }
  return std::string();
}

std::string DimListIdOf(const UsageByGroup& g) { return g.DimListId.empty() ? GetId(g.DimList) : g.DimListId; }

// A parsed column filter; absent when its value has the wrong form.
struct ColumnFilter {
  std::string id;
  bool numeric = false;
  std::optional<double> min, max;
  std::set<std::string> texts;

  bool Pass(const UsageByGroup& g) const {
    auto v = usageColumn(g, id);
    if (numeric) {
      double x = std::get<double>(v);
      return !(min && x < *min) && !(max && x > *max);
    }
    return texts.contains(std::get<std::string>(v));
  }
};

std::optional<ColumnFilter> ParseFilter(const UsageDetailColumnFilter& f) {
  auto doc = common::JsonDoc::Parse(f.Value.text);
  if (!doc || !doc->root().IsArray()) return std::nullopt;
  auto arr = doc->root();
  ColumnFilter out;
  out.id = f.Id;
  out.numeric = IsNumericColumn(f.Id);
  if (out.numeric) {
    if (arr.size() != 2) return std::nullopt;
    for (size_t i = 0; i < 2; ++i) {
      auto e = arr.at(i);
      if (e.IsNull()) continue;
      double x = 0;
      if (!common::ReadJsonDouble(e, x)) return std::nullopt;
      (i == 0 ? out.min : out.max) = x;
    }
    return out;
  }
  if (arr.size() == 0) return std::nullopt;
  for (size_t i = 0; i < arr.size(); ++i) {
    if (!arr.at(i).IsString()) return std::nullopt;
    out.texts.insert(std::string(arr.at(i).GetString()));
  }
  return out;
}

bool PassesGlobal(const UsageByGroup& g, const std::string& needle) {
  std::string text = g.ChargeItemName + " " + g.ChargeItemCode;
  for (const auto& d : g.DimList) text += " " + d.GroupKey.Key + " " + d.GroupKey.Desc;
  return common::AsciiLower(text).find(needle) != std::string::npos;
}

// Splits into maximal runs of ASCII digits and of other bytes.
std::vector<std::string_view> TextParts(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < s.size()) {
    bool digit = s[i] >= '0' && s[i] <= '9';
    size_t j = i;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') == digit)) ++j;
    parts.push_back(s.substr(i, j - i));
    i = j;
  }
  return parts;
}

int CompareDigits(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Natural text order: digit runs compare as numbers, a digit run after text.
int compareUsageText(std::string_view a, std::string_view b) {
  auto la = common::AsciiLower(a), lb = common::AsciiLower(b);
  auto pa = TextParts(la), pb = TextParts(lb);
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    bool da = IsDigit(pa[i][0]), db = IsDigit(pb[i][0]);
    if (da && db) {
      if (int c = CompareDigits(pa[i], pb[i]); c != 0) return c;
      continue;
    }
    if (da != db) return da ? 1 : -1;
    if (int c = pa[i].compare(pb[i]); c != 0) return c < 0 ? -1 : 1;
  }
  return static_cast<int>(pa.size()) - static_cast<int>(pb.size());
}

namespace {

// The sort columns of one row, read once per request.
using SortKeys = std::vector<ColumnValue>;

SortKeys ReadSortKeys(const UsageByGroup& g, const std::vector<UsageDetailSort>& sorting) {
  SortKeys keys;
  keys.reserve(sorting.size());
  for (const auto& s : sorting) keys.push_back(usageColumn(g, s.Id));
  return keys;
}

int CompareSortKeys(const SortKeys& a, const SortKeys& b, const std::vector<UsageDetailSort>& sorting) {
  for (size_t i = 0; i < sorting.size(); ++i) {
    int c = 0;
    if (const auto* x = std::get_if<double>(&a[i])) {
      double y = std::get<double>(b[i]);
      c = *x < y ? -1 : (*x > y ? 1 : 0);
    } else {
      c = compareUsageText(std::get<std::string>(a[i]), std::get<std::string>(b[i]));
    }
    if (c != 0) return sorting[i].Desc ? -c : c;
  }
  return 0;
}

int usageDetailPrimaryCompare(const UsageByGroup& a, const SortKeys& ka, const UsageByGroup& b, const SortKeys& kb,
                              const std::vector<UsageDetailSort>& sorting) {
  if (int c = CompareSortKeys(ka, kb, sorting); c != 0) return c;
  if (int c = a.UniqKey.compare(b.UniqKey); c != 0) return c;
  return a.DimListId.compare(b.DimListId);
}

UnitValuePairList mergeUsageUnits(const UnitValuePairList& dst, const UnitValuePairList& src) {
  UnitValuePairList out;
  std::unordered_map<std::string, UnitValuePairRef> kept;
  auto add = [](UnitValuePair& into, const UnitValuePair& p) {
    into.Curr += p.Curr;
    into.Prev += p.Prev;
    into.Est += p.Est;
  };
  for (const auto& p : dst) {
    auto [it, fresh] = kept.emplace(p->Unit, p);
    if (fresh) {
      out.push_back(p);
    } else {
      add(*it->second, *p);
    }
  }
  for (const auto& p : src) {
    auto it = kept.find(p->Unit);
    if (it != kept.end()) {
      add(*it->second, *p);
    } else {
      auto c = CopyPair(*p);
      kept.emplace(p->Unit, c);
      out.push_back(std::move(c));
    }
  }
  return out;
}

void MergeOrder(base::OrderList& into, const OrderByType& o) {
  for (auto& e : into) {
    if (e.Type == o.Type) {
      e.Merge(o);
      return;
    }
  }
  into.push_back(o);
}

void hydrateUsageDetailRows(std::vector<UsageDetailRow>& rows, const std::vector<const std::vector<Source>*>& sources) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto* src = sources[i];
    if (src == nullptr || src->empty()) continue;
    auto& row = *rows[i].Group;
    const auto& first = *src->front().group;
    row.UsageByUnit = CopyPairs(first.UsageByUnit);
    row.PriceByUnit = CopyPairs(first.PriceByUnit);
    row.RunningPeriodByUnit = CopyPairs(first.RunningPeriodByUnit);
    row.OrderList.clear();
    for (const auto& o : first.OrderList) {
      if (src->size() >= 2) {
        MergeOrder(row.OrderList, o);
      } else {
        row.OrderList.push_back(o);
      }
    }
    for (size_t k = 1; k < src->size(); ++k) {
      const auto& g = *(*src)[k].group;
      row.UsageByUnit = mergeUsageUnits(row.UsageByUnit, g.UsageByUnit);
      row.RunningPeriodByUnit = mergeUsageUnits(row.RunningPeriodByUnit, g.RunningPeriodByUnit);
      for (const auto& o : g.OrderList) MergeOrder(row.OrderList, o);
    }
    for (const auto& s : *src) {
      const auto& b = s.group->Bill;
      rows[i].Periods.push_back(UsageDetailPeriod{
          s.timestamp, Decimal::FromDouble(Total(b.Price)), Decimal::FromDouble(Total(b.Invoice.Curr)),
          Decimal::FromDouble(Total(b.Coupon)), Decimal::FromDouble(Total(b.Payment.Curr)), s.group->UsageByUnit,
          s.group->PriceByUnit});
    }
    std::stable_sort(rows[i].Periods.begin(), rows[i].Periods.end(),
                     [](const UsageDetailPeriod& a, const UsageDetailPeriod& b) { return a.Timestamp < b.Timestamp; });
  }
}

Result<UsageDetailPage> detailPage(const UsageV2List& list, const UsageDetailPageReq& req, bool hydrate) {
  auto built = detailRows(list);
  UsageDetailPage page;
  page.Periods = built.periods;
  const auto& all = built.rows;

  if (!req.SkipMetadata) {
    page.Ranges.emplace();
    const UsageByGroup* least = nullptr;
    std::string least_id;
    std::map<std::string, std::unordered_set<std::string>> facets;
    constexpr std::array<const char*, 4> kNumeric{"payment", "invoice", "coupon", "discount"};
    std::array<std::pair<double, double>, 4> ranges{};
    for (size_t i = 0; i < all.size(); ++i) {
      const auto& r = *all[i];
      auto id = DimListIdOf(r);
      if (least == nullptr || id < least_id) least = &r, least_id = std::move(id);
      facets["chargeItem"].insert(std::get<std::string>(usageColumn(r, "chargeItem")));
      for (const auto& d : r.DimList) facets["dim-" + d.GroupBy].insert(d.GroupKey.Key);
      for (size_t k = 0; k < kNumeric.size(); ++k) {
        double v = std::get<double>(usageColumn(r, kNumeric[k]));
        auto& [lo, hi] = ranges[k];
        lo = i == 0 ? v : std::min(lo, v);
        hi = i == 0 ? v : std::max(hi, v);
      }
    }
    if (least != nullptr) page.Dimensions = least->DimList;
    for (auto& [id, set] : facets) {
      auto& list = page.Facets[id];
      list.assign(set.begin(), set.end());
      std::sort(list.begin(), list.end());
    }
    if (!all.empty()) {
      for (size_t k = 0; k < kNumeric.size(); ++k) (*page.Ranges)[kNumeric[k]] = {ranges[k].first, ranges[k].second};
    }
  }

  // Filters, keeping the row order.
  std::string needle = common::AsciiLower(common::TrimSpace(req.GlobalFilter));
  std::vector<ColumnFilter> filters;
  for (const auto& f : req.ColumnFilters) {
    if (auto p = ParseFilter(f)) filters.push_back(std::move(*p));
  }
  std::vector<size_t> kept;
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& g = *all[i];
    if (!needle.empty() && !PassesGlobal(g, needle)) continue;
    bool pass = true;
    for (const auto& f : filters) pass = pass && f.Pass(g);
    if (pass) kept.push_back(i);
  }

  const int64_t size = req.PageSize < 1 ? 10 : std::min<int64_t>(req.PageSize, 100);
  const int64_t number = std::max<int64_t>(req.Page, 1);
  const auto total = static_cast<int64_t>(kept.size());
  page.Total = total;
  const bool exists = number <= (total + size - 1) / size;
  const auto begin = static_cast<size_t>(exists ? (number - 1) * size : 0);
  const auto end = static_cast<size_t>(exists ? std::min(total, number * size) : 0);

  std::vector<SortKeys> keys(all.size());
  for (size_t i : kept) keys[i] = ReadSortKeys(*all[i], req.Sorting);
  auto primary = [&](size_t a, size_t b) {
    return usageDetailPrimaryCompare(*all[a], keys[a], *all[b], keys[b], req.Sorting);
  };
  if (hydrate && list.size() == 1 && exists) {
    // Rows that tie with the page must be complete before the last
    // tie-break (their JSON text) can order them.
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return primary(a, b) < 0; });
    std::vector<UsageByGroupRef> ties;
    for (size_t run = 0; run < kept.size();) {
      size_t next = run + 1;
      while (next < kept.size() && primary(kept[run], kept[next]) == 0) ++next;
      if (next - run >= 2 && run < end && next > begin) {
        for (size_t k = run; k < next; ++k) ties.push_back(all[kept[k]]);
      }
      run = next;
    }
    if (auto st = HydrateUsageDetails(ties); !st) return Fail(st.error());
  }

  std::unordered_map<size_t, std::string> json;
  auto json_of = [&](size_t i) -> const std::string& {
    auto it = json.find(i);
    if (it == json.end()) it = json.emplace(i, common::ToJson(*all[i])).first;
    return it->second;
  };
  std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
    if (int c = primary(a, b); c != 0) return c < 0;
    return json_of(a) < json_of(b);
  });

  if (!exists) return page;
  std::vector<UsageByGroupRef> load;
  std::vector<const std::vector<Source>*> sources;
  for (size_t k = begin; k < end; ++k) {
    size_t i = kept[k];
    page.Rows.push_back(UsageDetailRow{all[i], {}});
    if (built.sources.empty()) {
      load.push_back(all[i]);
      sources.push_back(nullptr);
    } else {
      for (const auto& s : built.sources[i]) load.push_back(s.group);
      sources.push_back(&built.sources[i]);
    }
  }
  if (hydrate) {
    if (auto st = HydrateUsageDetails(load); !st) return Fail(st.error());
  }
  hydrateUsageDetailRows(page.Rows, sources);
  return page;
}

}  // namespace

UsageDetailPage UsageV2List::DetailPage(const UsageDetailPageReq& req) const {
  auto page = detailPage(*this, req, false);
  return page ? std::move(*page) : UsageDetailPage{};
}

Result<UsageDetailPage> UsageV2List::DetailPageHydrated(const UsageDetailPageReq& req) const {
  return detailPage(*this, req, true);
}

}  // namespace nurv::base
