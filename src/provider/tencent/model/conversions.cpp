#include "provider/tencent/model/conversions.h"

#include <algorithm>
#include <map>
#include <type_traits>

namespace nurv::provider::tencent::model {

namespace {

void AddOrders(std::map<std::string, base::OrderByType>& by_type, const TencentBillItemAmountList& amounts) {
  for (const auto& a : amounts) {
    auto& o = by_type[a.ItemType];
    o.Type = a.ItemType;
    o.Merge(base::OrderByType{a.ItemType, a.Bill.RealCost.Round(4).ToDouble(),
                              a.Bill.CashPayAmount.Round(4).ToDouble(), 1});
  }
}

std::vector<base::OrderByType> Sorted(std::map<std::string, base::OrderByType> by_type) {
  std::vector<base::OrderByType> out;
  for (auto& [t, o] : by_type) out.push_back(std::move(o));
  std::sort(out.begin(), out.end(), [](const base::OrderByType& a, const base::OrderByType& b) {
    if (a.Invoice != b.Invoice) return a.Invoice > b.Invoice;
    if (a.Count != b.Count) return a.Count > b.Count;
    return a.Type < b.Type;
  });
  return out;
}

}  // namespace

std::vector<base::OrderByType> ToOrderByType(const TencentBillItemAmountList& amounts) {
  std::map<std::string, base::OrderByType> by_type;
  AddOrders(by_type, amounts);
  return Sorted(std::move(by_type));
}

std::vector<base::OrderByType> ToOrder(const TencentBillChargeItemList& items) { return ToOrder({&items}); }

std::vector<base::OrderByType> ToOrder(const std::vector<const TencentBillChargeItemList*>& lists) {
  std::map<std::string, base::OrderByType> by_type;
  for (const auto* items : lists) {
    for (const auto& i : *items) {
      for (const auto& s : i.BySpec) AddOrders(by_type, s.AmountsByType);
    }
  }
  return Sorted(std::move(by_type));
}

}  // namespace nurv::provider::tencent::model

#include "base/model/estimate.h"
#include "provider/tencent/model/group_bill_list.h"

namespace nurv::provider::tencent::model {

namespace {

base::Amount Split(const Decimal& v, std::string_view currency, bool on_demand) {
  base::Amount a = base::NewAmount(currency);
  const double x = v.Round(6).ToDouble();
  a.Total = x;
  (on_demand ? a.OnDemand : a.Subscription) = x;
  return a;
}

base::UnitValuePairList Pairs(const std::vector<base::UnitValue>& values) {
  std::map<std::string, double> by_unit;
  for (const auto& v : values) by_unit[v.Unit] += v.Value;
  base::UnitValuePairList out;
  for (const auto& [unit, sum] : by_unit) {
    out.push_back(std::make_shared<base::UnitValuePair>(base::UnitValuePair{unit, sum, 0, sum, {}}));
  }
  return out;
}

double InvoiceTotal(const base::Bill& b) { return b.Invoice.Curr ? b.Invoice.Curr->Total : 0; }

}  // namespace

base::Bill ToBill(const TencentBill& amounts, std::string_view granularity, std::string_view timestamp,
                  std::string_view currency, std::string_view charge_type, const nurv::common::ZonedTime& now) {
  const bool od = IsOnDemand(charge_type);
  base::Bill bill = base::NewBill(granularity, timestamp, currency);
  bill.Price = Split(amounts.Price(), currency, od);
  bill.Invoice.Curr = Split(amounts.Invoice(), currency, od);
  bill.Discount.Curr = Split(amounts.Discount(), currency, od);
  bill.Coupon = Split(amounts.Coupon(), currency, od);
  bill.Payment.Curr = Split(amounts.Payment(), currency, od);
  bill.Arrears = Split(amounts.Arrears(), currency, od);
  base::ApplyLightweightEST(bill, now);
  return bill;
}

base::Bill BillOf(const TencentBill& amounts, const ItemContext& ctx, const nurv::common::ZonedTime& now) {
  return ToBill(amounts, ctx.granularity, ctx.timestamp, ctx.currency, ctx.charge_type, now);
}

base::ChargeItem ToChargeItem(const TencentBillChargeItem& item, const ItemContext& ctx,
                              const nurv::common::ZonedTime& now) {
  base::ChargeItem c;
  c.Code = item.Code;
  c.Name = item.Name;
  c.Bill = BillOf(item.Sum(), ctx, now);
  for (const auto& s : item.BySpec) {
    const std::string& spec = s.Spec.empty() && ctx.detail_for_empty_spec ? s.Detail : s.Spec;
    auto e = std::make_shared<base::ChargeItemElement>();
    e->Key = spec + "::" + s.ChargeType + "::" + std::string(ctx.region_code);
    e->Spec = spec;
    e->ChargeType = s.ChargeType;
    e->RegionCode = ctx.region_code;
    e->RegionName = ctx.region_name;
    e->Bill = BillOf(s.Sum(), ctx, now);
    e->PriceByUnit = Pairs(s.PriceByUnit);
    e->UsageByUnit = Pairs(s.UsageByUnit);
    e->RunningPeriodByUnit = Pairs(s.RunningPeriodByUnit);
    c.Elements.push_back(std::move(e));
  }
  c.Finish();
  return c;
}

void ChargeItemsByName::Add(const TencentBillChargeItemList& items, const ItemContext& ctx,
                            const nurv::common::ZonedTime& now) {
  for (const auto& item : items) {
    auto c = std::make_shared<base::ChargeItem>(ToChargeItem(item, ctx, now));
    if (auto it = by_name_.find(c->Name); it != by_name_.end()) {
      it->second->Merge(*c);
      continue;
    }
    by_name_.emplace(c->Name, c);
    items_.push_back(std::move(c));
  }
}

base::ChargeItemList ChargeItemsByName::Finish() {
  for (auto& c : items_) c->Finish();
  by_name_.clear();
  return std::move(items_);
}

ItemUnits UnitsOf(const TencentBillChargeItem& item) {
  std::vector<base::UnitValue> usage, price, running;
  for (const auto& s : item.BySpec) {
    usage.insert(usage.end(), s.UsageByUnit.begin(), s.UsageByUnit.end());
    price.insert(price.end(), s.PriceByUnit.begin(), s.PriceByUnit.end());
    running.insert(running.end(), s.RunningPeriodByUnit.begin(), s.RunningPeriodByUnit.end());
  }
  return ItemUnits{Pairs(usage), Pairs(price), Pairs(running)};
}

base::UsageByGroup ToUsageByGroup(const TencentBillChargeItem& item, const ItemContext& ctx, const UsageEntryOf& of,
                                  bool lean, const nurv::common::ZonedTime& now) {
  base::UsageByGroup u;
  u.GroupKey = of.group_key;
  u.ServiceCode = of.dim.ServiceCode;
  u.ServiceName = of.dim.ServiceName;
  u.ResourceTypeCode = of.resource_type_code;
  u.ResourceTypeName = of.resource_type_name;
  u.ChargeType = of.dim.ChargeType;
  u.RegionCode = of.dim.RegionCode;
  u.RegionName = of.dim.RegionName;
  u.ChargeItemCode = item.Code;
  u.ChargeItemName = item.Name;
  u.Bill = BillOf(item.Sum(), ctx, now);
  auto units = UnitsOf(item);
  u.UsageByUnit = std::move(units.usage);
  u.PriceByUnit = std::move(units.price);
  u.RunningPeriodByUnit = std::move(units.running_period);
  if (lean) {
    u.OrderList = base::OrderList::Absent();
  } else {
    auto orders = ToOrder(TencentBillChargeItemList{item});
    u.OrderList.assign(orders.begin(), orders.end());
  }
  u.DimList = of.dims;
  u.DimListId = base::GetId(of.dims);
  u.UniqKey = item.Code + "::" + u.DimListId;
  u.ResourceCount.Curr = of.resource_count;
  return u;
}

namespace {

template <class R>
using TraitsOf = std::conditional_t<std::is_same_v<R, TencentResourceBill>, TencentResourceBillTraits,
                                    TencentTagBillResourceTraits>;

// The account and resource identity that every resource-bill form repeats.
template <class Out, class R>
void FillIdentity(Out& out, const R& row, const base::Account& account) {
  out.AccountId = account.Id;
  out.AccountName = account.Name;
  out.AccountType = account.Type;
  out.NRN = row.NRN;
  out.ResourceId = row.ResourceId;
  out.Alias = row.Alias;
  out.ServiceCode = row.Dim.ServiceCode;
  out.ServiceName = row.Dim.ServiceName;
  out.ResourceTypeCode = row.ResourceTypeCode;
  out.ResourceTypeName = row.ResourceTypeName;
  out.Location = account.Location;
  out.RegionCode = row.Dim.RegionCode;
  out.RegionName = row.Dim.RegionName;
  out.ChargeType = row.Dim.ChargeType;
}

template <class R>
base::ChargeItemList ChargeItemListOf(const R& row, const nurv::common::ZonedTime& now) {
  base::ChargeItemList out;
  for (const auto& item : row.ChargeItems) {
    out.push_back(std::make_shared<base::ChargeItem>(ToChargeItem(item, ContextOf(row), now)));
  }
  std::sort(out.begin(), out.end(), [](const base::ChargeItemRef& a, const base::ChargeItemRef& b) {
    const double x = InvoiceTotal(a->Bill), y = InvoiceTotal(b->Bill);
    if (x != y) return x > y;
    return a->Name < b->Name;
  });
  return out;
}

// Previous figures of each charge item from the previous period's item of
// the same code and name (an empty one added to `prev` when missing),
// converted in this row's context so element keys match.
template <class R>
void ApplyPrevChargeItems(base::ChargeItemList& items, const R& row, R& prev, const nurv::common::ZonedTime& now) {
  for (auto& item : items) {
    auto converted = ToChargeItem(GetChargeItem(prev.ChargeItems, item->Code, item->Name), ContextOf(row), now);
    item->ApplyLast(&converted);
  }
}

template <class R>
base::RBillSummary SummaryOf(const R& row, const base::Account& account, R* prev, const nurv::common::ZonedTime& now) {
  using T = TraitsOf<R>;
  base::RBillSummary r;
  FillIdentity(r, row, account);
  r.Bill = common::RowBill<T>(row, now);
  r.ChargeItems = ChargeItemListOf(row, now);
  if (prev != nullptr) {
    ApplyPrevChargeItems(r.ChargeItems, row, *prev, now);
    const auto f = T::FiguresOf(*prev);
    r.Bill.Discount.Prev = common::RowAmount<T>(*prev, f.Discount);
    r.Bill.Invoice.Prev = common::RowAmount<T>(*prev, f.Invoice);
    r.Bill.Payment.Prev = common::RowAmount<T>(*prev, f.Payment);
  }
  r.DimList = common::RowDims<T>(row);
  r.DimListId = base::GetId(r.DimList);
  return r;
}

template <class R>
base::RBillSimple SimpleOf(const R& row, const base::Account& account) {
  base::RBillSimple s;
  FillIdentity(s, row, account);
  s.Timestamp = common::TimestampOf(row);
  s.Granularity = common::GranularityOf(row);
  s.Currency = common::CurrencyOf(row);
  s.Payment = TraitsOf<R>::FiguresOf(row).Payment.Round(6).ToDouble();
  if constexpr (std::is_same_v<R, TencentResourceBill>) {
    s.GroupKey = "project";
    s.GroupName = row.Dim.ProjectName;
    for (const auto& t : row.TagBills) s.Tags.push_back(base::Tag{t.TagKey, t.TagVal, ""});
  } else {
    s.Tags.push_back(base::Tag{row.TagKey, row.TagVal, ""});
  }
  return s;
}

template <class R>
base::RBill RBillOf(const R& row, const base::Account& account, R* prev, const nurv::common::ZonedTime& now) {
  using T = TraitsOf<R>;
  const std::string& currency = common::CurrencyOf(row);
  base::RBill r = base::NewRBill(common::GranularityOf(row), common::TimestampOf(row), currency);
  FillIdentity(r, row, account);
  r.Bill = common::RowBill<T>(row, now);
  r.ChargeItems = ChargeItemListOf(row, now);
  if (prev != nullptr) {
    ApplyPrevChargeItems(r.ChargeItems, row, *prev, now);
    // Only the totals: the previous parts stay zero.
    auto prev_total = [&](const Decimal& v) {
      base::Amount a = base::NewAmount(currency);
      a.Total = v.Round(6).ToDouble();
      return a;
    };
    const auto f = T::FiguresOf(*prev);
    r.Bill.Invoice.Prev = prev_total(f.Invoice);
    r.Bill.Discount.Prev = prev_total(f.Discount);
    r.Bill.Payment.Prev = prev_total(f.Payment);
  }
  r.OrderList = ToOrder(row.ChargeItems);
  if constexpr (std::is_same_v<R, TencentResourceBill>) {
    for (const auto& t : row.TagBills) {
      if (t.TagVal != kUnassignedTagValue) r.Tags.push_back(base::Tag{t.TagKey, t.TagVal, ""});
    }
  } else {
    r.Tags.push_back(base::Tag{row.TagKey, row.TagVal, ""});
  }
  return r;
}

template <class R>
std::vector<base::RBillSummary> SummariesOf(const std::vector<const R*>& rows, const base::Account& account,
                                            std::map<std::string, R>& prev, const nurv::common::ZonedTime& now) {
  std::vector<base::RBillSummary> out;
  for (const auto* r : rows) {
    auto it = prev.find(r->NRN);
    out.push_back(SummaryOf(*r, account, it == prev.end() ? nullptr : &it->second, now));
  }
  return out;
}

template <class R>
std::vector<base::RBillSimple> SimplesOf(const std::vector<const R*>& rows, const base::Account& account) {
  std::vector<base::RBillSimple> out;
  for (const auto* r : rows) out.push_back(SimpleOf(*r, account));
  return out;
}

}  // namespace

base::ChargeItemList ToChargeItemList(const TencentResourceBill& row, const nurv::common::ZonedTime& now) {
  return ChargeItemListOf(row, now);
}
base::ChargeItemList ToChargeItemList(const TencentTagBillResource& entry, const nurv::common::ZonedTime& now) {
  return ChargeItemListOf(entry, now);
}

base::RBillSummary ToRBillSummary(const TencentResourceBill& row, const base::Account& account,
                                  TencentResourceBill* prev, const nurv::common::ZonedTime& now) {
  return SummaryOf(row, account, prev, now);
}
base::RBillSummary ToRBillSummary(const TencentTagBillResource& entry, const base::Account& account,
                                  TencentTagBillResource* prev, const nurv::common::ZonedTime& now) {
  return SummaryOf(entry, account, prev, now);
}

base::RBillSimple ToRBillSimple(const TencentResourceBill& row, const base::Account& account) {
  return SimpleOf(row, account);
}
base::RBillSimple ToRBillSimple(const TencentTagBillResource& entry, const base::Account& account) {
  return SimpleOf(entry, account);
}

base::RBill ToRBill(const TencentResourceBill& row, const base::Account& account, TencentResourceBill* prev,
                    const nurv::common::ZonedTime& now) {
  return RBillOf(row, account, prev, now);
}
base::RBill ToRBill(const TencentTagBillResource& entry, const base::Account& account, TencentTagBillResource* prev,
                    const nurv::common::ZonedTime& now) {
  return RBillOf(entry, account, prev, now);
}

std::vector<base::RBillSimple> ToRBillSimples(const std::vector<const TencentResourceBill*>& rows,
                                              const base::Account& account) {
  return SimplesOf(rows, account);
}
std::vector<base::RBillSimple> ToRBillSimples(const std::vector<const TencentTagBillResource*>& entries,
                                              const base::Account& account) {
  return SimplesOf(entries, account);
}

std::vector<base::RBillSummary> ToRBillSummaries(const std::vector<const TencentResourceBill*>& rows,
                                                 const base::Account& account,
                                                 std::map<std::string, TencentResourceBill>& prev,
                                                 const nurv::common::ZonedTime& now) {
  return SummariesOf(rows, account, prev, now);
}
std::vector<base::RBillSummary> ToRBillSummaries(const std::vector<const TencentTagBillResource*>& entries,
                                                 const base::Account& account,
                                                 std::map<std::string, TencentTagBillResource>& prev,
                                                 const nurv::common::ZonedTime& now) {
  return SummariesOf(entries, account, prev, now);
}

base::RBillList ToRBills(const std::vector<TencentResourceBill>& rows, const base::Account& account,
                         const nurv::common::ZonedTime& now) {
  std::map<std::string, std::vector<TencentResourceBill>> by_nrn;
  for (const auto& r : rows) by_nrn[r.NRN].push_back(r);
  base::RBillList out;
  for (auto& [nrn, group] : by_nrn) {
    std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
      return a.Base.Timestamp < b.Base.Timestamp;
    });
    for (size_t i = 0; i < group.size(); ++i) {
      out.push_back(std::make_shared<base::RBill>(ToRBill(group[i], account, i == 0 ? nullptr : &group[i - 1], now)));
    }
  }
  return out;
}

}  // namespace nurv::provider::tencent::model
