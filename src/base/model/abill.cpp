#include "base/model/abill.h"

#include <algorithm>
#include <cmath>

#include "base/model/account.h"
#include "base/model/md5.h"
#include "base/core/slope.h"
#include "common/round.h"

namespace nurv::base {

using common::Decimal;

// ---- Group keys ----------------------------------------------------------------

void GroupKey::Describe(common::RecordBuilder<GroupKey>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Desc, "desc");
}

void DedupeGroupKeys(GroupKeyList& keys) {
  GroupKeyList out;
  std::unordered_map<std::string, size_t> index;
  for (const auto& k : keys) {
    GroupKey t{std::string(common::TrimSpace(k.Key)), std::string(common::TrimSpace(k.Desc))};
    if (t.Key.empty()) continue;
    auto [it, fresh] = index.emplace(t.Key, out.size());
    if (fresh) {
      out.push_back(std::move(t));
    } else {
      out[it->second].Desc = std::move(t.Desc);
    }
  }
  keys = std::move(out);
}

void SortByKeyAsc(GroupKeyList& keys) { std::sort(keys.begin(), keys.end()); }

void SortByKeyDesc(GroupKeyList& keys) { std::sort(keys.begin(), keys.end(), std::greater<>()); }

// ---- Dimension values and row ids ------------------------------------------------

void ABillGroupRowDim::Describe(common::RecordBuilder<ABillGroupRowDim>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
}

std::string GetId(const ABillGroupRowDimList& dims) {
  // Sorted by dimension name through pointers, so the values are not copied.
  std::vector<const ABillGroupRowDim*> sorted;
  sorted.reserve(dims.size());
  for (const auto& d : dims) sorted.push_back(&d);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ABillGroupRowDim* a, const ABillGroupRowDim* b) { return a->GroupBy < b->GroupBy; });
  std::string json;
  json.reserve(64 * dims.size() + 2);
  common::JsonWriter w(json);
  w.BeginArray();
  for (const auto* d : sorted) common::WriteJson(w, *d);
  w.EndArray();
  return "dim-" + Md5Hex(json);
}

std::string ValueId(const ABillGroupRowDimList& dims) {
  std::vector<std::string> parts;
  parts.reserve(dims.size());
  for (const auto& d : dims) {
    std::string p = d.GroupBy;
    p += '\0';
    p += d.GroupKey.Key;
    parts.push_back(std::move(p));
  }
  std::sort(parts.begin(), parts.end());
  return "dimv-" + Md5Hex(common::ToJson(parts));
}

const ABillGroupRowDim* GetDim(const ABillGroupRowDimList& dims, std::string_view group_by) {
  for (const auto& d : dims) {
    if (d.GroupBy == group_by) return &d;
  }
  return nullptr;
}

std::vector<Dimension> ToDimList(const ABillGroupRowDimList& dims) {
  std::vector<Dimension> out;
  out.reserve(dims.size());
  for (const auto& d : dims) {
    Dimension f;
    f.Key = d.GroupBy;
    f.Values = {d.GroupKey.Key};
    out.push_back(std::move(f));
  }
  return out;
}

std::unordered_map<std::string, const ABillGroupRowDimList*> ByIdMap(const ABillGroupRowDimListSet& set) {
  std::unordered_map<std::string, const ABillGroupRowDimList*> out;
  for (const auto& dims : set) out[GetId(dims)] = &dims;
  return out;
}

void VTag::Describe(common::RecordBuilder<VTag>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, ValueId, "valueId");
}

// ---- Rows and groups ----------------------------------------------------------------

void ABillGroupRow::Describe(common::RecordBuilder<ABillGroupRow>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Dims, "dims");
  NURV_EMBED(b, Bill);
}

ABillGroupRow ABillGroupRow::Copy() const {
  ABillGroupRow r;
  r.Dims = Dims;
  r.Bill = Bill.Copy();
  return r;
}

ABillGroupRowList Copy(const ABillGroupRowList& rows) {
  ABillGroupRowList out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(r.Copy());
  return out;
}

void ATagGroupRow::Describe(common::RecordBuilder<ATagGroupRow>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, VTagList, "vTagList");
}

ATagGroupRow ATagGroupRow::Copy() const {
  ATagGroupRow r;
  r.Dims = Dims;
  return r;
}

void ABillGroup::Describe(common::RecordBuilder<ABillGroup>& b) {
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Rows, "rows");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

ABillGroup NewABillGroup(std::string_view key, std::string_view desc, std::string_view granularity,
                         std::string_view ts, std::string_view currency) {
  ABillGroup g;
  g.Bill = NewBill(granularity, ts, currency);
  g.GroupKey = GroupKey{std::string(key), std::string(desc)};
  g.Rows.emplace();
  return g;
}

std::unordered_map<std::string, ABillGroupRow*> ABillGroup::GroupByMap() {
  std::unordered_map<std::string, ABillGroupRow*> out;
  if (Rows) {
    for (auto& r : *Rows) out[r.Id] = &r;
  }
  return out;
}

ABillGroupRow* ABillGroup::GetRow(std::string_view id) {
  if (!Rows) return nullptr;
  for (auto& r : *Rows) {
    if (r.GetId() == id) return &r;
  }
  return nullptr;
}

ABillGroup ABillGroup::Copy() const {
  ABillGroup g;
  g.Bill = Bill.Copy();
  g.GroupKey = GroupKey;
  g.ResourceCount = ResourceCount;
  if (Rows) g.Rows = base::Copy(*Rows);
  return g;
}

double DisRateOf(double price, double invoice) {
  if (price == 0 || invoice == 0 || std::fabs(invoice) >= std::fabs(price)) return 1;
  return common::RoundFloat64(std::fabs(invoice / price), 4);
}

double ABillGroup::DisRate() const { return DisRateOf(Bill::TotalOf(Bill.Price), Bill::TotalOf(Bill.Invoice.Curr)); }

// ---- Lists of groups ----------------------------------------------------------------

void SortByTsAsc(ABillGroupList& groups) {
  std::sort(groups.begin(), groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return a.Bill.Timestamp < b.Bill.Timestamp; });
}

void SortByTsDesc(ABillGroupList& groups) {
  std::sort(groups.begin(), groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return a.Bill.Timestamp > b.Bill.Timestamp; });
}

namespace {

template <class F>
Decimal SumRounded(const ABillGroupList& groups, F&& value) {
  Decimal sum;
  for (const auto& g : groups) sum += Decimal::FromDouble(value(g.Bill));
  return sum.Round(2);
}

}  // namespace

Decimal Invoice(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Invoice.Curr); });
}

Decimal Payment(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Payment.Curr); });
}

Decimal Coupon(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Coupon); });
}

Decimal DisAmountTotal(const ABillGroupList& groups) {
  Decimal sum;
  for (const auto& g : groups) {
    sum += Decimal::FromDouble(Bill::TotalOf(g.Bill.Price)) - Decimal::FromDouble(Bill::TotalOf(g.Bill.Invoice.Curr));
  }
  return sum.Round(2);
}

double DisRateLatest(const ABillGroupList& groups) { return groups.empty() ? 1 : groups.back().DisRate(); }

const ABillGroup* GetGroup(const ABillGroupList& groups, std::string_view key) {
  for (const auto& g : groups) {
    if (g.GroupKey.Key == key) return &g;
  }
  return nullptr;
}

namespace {
constexpr std::string_view kRedUp = R"(<span style="color:red">&#9650;</span>)";
constexpr std::string_view kGreenDown = R"(<span style="color:green">&#9660;</span>)";
constexpr std::string_view kFlat = "\u2796";
}  // namespace

std::string InvoiceSlopeIcon(double slope) {
  if (slope > 0) return std::string(kRedUp);
  if (slope < 0) return std::string(kGreenDown);
  return std::string(kFlat);
}

// A rising discount rate means less discount: the inverse colours.
std::string DisRateSlopeIcon(double slope) {
  if (slope > 0) return std::string(kGreenDown);
  if (slope < 0) return std::string(kRedUp);
  return std::string(kFlat);
}

std::string CalcInvoiceSlopAsIcon(const ABillGroupList& groups) {
  std::vector<double> v;
  v.reserve(groups.size());
  for (const auto& g : groups) v.push_back(Bill::TotalOf(g.Bill.Invoice.Curr));
  return InvoiceSlopeIcon(CalcSlope(v, 0.5));
}

std::string CalcDisRateSlopAsIcon(const ABillGroupList& groups) {
  std::vector<double> v;
  v.reserve(groups.size());
  for (const auto& g : groups) v.push_back(g.DisRate());
  return DisRateSlopeIcon(CalcSlope(v, 0.5));
}

// ---- The account bill ----------------------------------------------------------------

void TagCoverage::Describe(common::RecordBuilder<TagCoverage>& b) {
  NURV_FIELD(b, PaymentForTag, "paymentForTag");
  NURV_FIELD(b, PaymentTotal, "paymentTotal");
  NURV_FIELD(b, ResourceCountCovered, "resourceCountCovered");
  NURV_FIELD(b, ResourceCountTotal, "resourceCountTotal");
}

void ABill::Describe(common::RecordBuilder<ABill>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, UserDiscount, "userDiscount");
  NURV_FIELD(b, TagCoverage, "tagCoverage");
}

ABill NewABill(const Account& account, std::string_view ts, std::string_view granularity,
               std::string_view currency, std::string_view group_by) {
  ABill b;
  b.Id = account.Id;
  b.Name = account.Name;
  b.Type = account.Type;
  b.Bill = NewBill(granularity, ts, currency);
  b.GroupBy = group_by;
  return b;
}

ABillGroup& ABill::NewGroup(std::string_view key, std::string_view desc) {
  ABillGroup g;
  g.Bill = NewBill(Bill.Granularity, Bill.Timestamp, Bill.Currency);
  g.GroupKey = GroupKey{std::string(key), std::string(desc)};
  Groups.push_back(std::move(g));
  return Groups.back();
}

ABillGroup* ABill::GetGroup(std::string_view key) {
  for (auto& g : Groups) {
    if (g.GroupKey.Key == key) return &g;
  }
  return nullptr;
}

GroupKeyList ABill::GroupKeys() const {
  GroupKeyList out;
  out.reserve(Groups.size());
  for (const auto& g : Groups) out.push_back(g.GroupKey);
  return out;
}

std::unordered_map<std::string, ABillGroup*> ABill::GroupByMap() {
  std::unordered_map<std::string, ABillGroup*> out;
  out.reserve(Groups.size());
  for (auto& g : Groups) out[g.GroupKey.Key] = &g;
  return out;
}

ABill ABill::Copy() const {
  ABill c;
  c.Id = Id;
  c.Name = Name;
  c.Type = Type;
  c.GroupBy = GroupBy;
  c.Bill = Bill.Copy();
  c.Groups.reserve(Groups.size());
  for (const auto& g : Groups) c.Groups.push_back(g.Copy());
  return c;
}

namespace {

void AddTo(OptAmount& to, const OptAmount& in) {
  if (in) to->Add(*in);
}

double InvoiceTotal(const ABillGroup& g) { return Bill::TotalOf(g.Bill.Invoice.Curr); }
double PaymentTotal(const ABillGroup& g) { return Bill::TotalOf(g.Bill.Payment.Curr); }

}  // namespace

void ABill::Finish() {
  const Amount zero = NewAmount(Bill.Currency);
  for (auto* a : {&Bill.Price, &Bill.Discount.Curr, &Bill.Discount.Prev, &Bill.Invoice.Curr, &Bill.Invoice.Prev,
                  &Bill.Invoice.Est, &Bill.Coupon, &Bill.Payment.Curr, &Bill.Payment.Prev, &Bill.Payment.Est,
                  &Bill.Arrears}) {
    *a = zero;
  }
  for (auto& g : Groups) {
    const base::Bill& gb = g.Bill;
    AddTo(Bill.Price, gb.Price);
    AddTo(Bill.Invoice.Curr, gb.Invoice.Curr);
    AddTo(Bill.Invoice.Prev, gb.Invoice.Prev);
    AddTo(Bill.Invoice.Est, gb.Invoice.Est);
    AddTo(Bill.Discount.Curr, gb.Discount.Curr);
    AddTo(Bill.Discount.Prev, gb.Discount.Prev);
    AddTo(Bill.Coupon, gb.Coupon);
    Bill.Payment.Est->Add(gb.PaymentEstimate());
    AddTo(Bill.Payment.Curr, gb.Payment.Curr);
    AddTo(Bill.Payment.Prev, gb.Payment.Prev);
    AddTo(Bill.Arrears, gb.Arrears);
    g.Bill.Round();
  }
  Bill.Round();
  SortByInvoiceDesc();
  if (!RateList) RateList.emplace();
}

void ABill::WithLastMonth(const ABill* last_month) {
  if (last_month == nullptr) return;
  // Indexes of this bill's groups by key, taken before any group is added.
  std::unordered_map<std::string, size_t> mine;
  mine.reserve(Groups.size());
  for (size_t i = 0; i < Groups.size(); ++i) mine[Groups[i].GroupKey.Key] = i;
  for (const auto& lg : last_month->Groups) {
    auto it = mine.find(lg.GroupKey.Key);
    if (it == mine.end()) {
      ABillGroup g = NewABillGroup(lg.GroupKey.Key, lg.GroupKey.Desc, Bill.Granularity, Bill.Timestamp,
                                   Bill.Currency);
      g.Bill.ApplyLast(&lg.Bill);
      Groups.push_back(std::move(g));
      continue;
    }
    ABillGroup& g = Groups[it->second];
    g.Bill.ApplyLast(&lg.Bill);
    if (!g.Rows || g.Rows->empty() || !lg.Rows || lg.Rows->empty()) continue;
    // Rows are matched by their dimension ids, which need not be assigned yet.
    std::unordered_map<std::string, const ABillGroupRow*> last_rows;
    last_rows.reserve(lg.Rows->size());
    for (const auto& r : *lg.Rows) last_rows[r.GetId()] = &r;
    for (auto& r : *g.Rows) {
      auto m = last_rows.find(r.GetId());
      if (m != last_rows.end()) r.Bill.ApplyLast(&m->second->Bill);
    }
  }
}

void ABill::WithYesterday(const ABill* yesterday) {
  if (yesterday == nullptr) return;
  for (const auto& yg : yesterday->Groups) {
    if (ABillGroup* g = GetGroup(yg.GroupKey.Key)) {
      g->Bill.ApplyLast(&yg.Bill);
      continue;
    }
    ABillGroup g = NewABillGroup(yg.GroupKey.Key, yg.GroupKey.Desc, Bill.Granularity, Bill.Timestamp, Bill.Currency);
    g.Bill.ApplyLast(&yg.Bill);
    Groups.push_back(std::move(g));
  }
}

void ABill::SkipZero() {
  Bill.RoundPrec(2);
  ABillGroupList kept;
  kept.reserve(Groups.size());
  for (auto& g : Groups) {
    g.Bill.RoundPrec(2);
    const bool keep = !g.Bill.IsZeroAtPrecision(2);
    ABillGroupRowList rows;
    if (g.Rows) {
      for (auto& r : *g.Rows) {
        r.Bill.RoundPrec(2);
        if (!r.Bill.IsZeroAtPrecision(2)) rows.push_back(std::move(r));
      }
    }
    g.Rows = std::move(rows);
    if (keep) kept.push_back(std::move(g));
  }
  Groups = std::move(kept);
}

void ABill::SortByInvoiceDesc() {
  std::sort(Groups.begin(), Groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return InvoiceTotal(a) > InvoiceTotal(b); });
}

void ABill::SortByPaymentDesc() {
  std::sort(Groups.begin(), Groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return PaymentTotal(a) > PaymentTotal(b); });
}

void ABill::SortByAbnormalDesc() {
  auto abnormal = [](const ABillGroup& g) {
    const double curr = InvoiceTotal(g);
    if (g.Bill.Invoice.Prev) return std::fabs(curr - g.Bill.Invoice.Prev->Total);
    return std::fabs(curr);
  };
  std::sort(Groups.begin(), Groups.end(), [&](const ABillGroup& a, const ABillGroup& b) {
    const double x = abnormal(a), y = abnormal(b);
    if (x != y) return x > y;
    return a.GroupKey.Key < b.GroupKey.Key;
  });
}

int64_t ABill::ResourceCount() const {
  int64_t n = 0;
  for (const auto& g : Groups) n += g.ResourceCount;
  return n;
}

double ABill::DisRate() const { return DisRateOf(Bill::TotalOf(Bill.Price), Bill::TotalOf(Bill.Invoice.Curr)); }

std::string ABill::DisRateString() const { return DisRateText(DisRate()); }

double ABill::DisAmount() const {
  const double p = Bill::TotalOf(Bill.Price);
  const double i = Bill::TotalOf(Bill.Invoice.Curr);
  if (p == 0 || i == 0 || std::fabs(i) >= std::fabs(p)) return 0;
  return common::RoundFloat64(std::fabs(p - i), 4);
}

}  // namespace nurv::base
