#include "provider/tencent/model/conversions.h"

#include <algorithm>
#include <map>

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

std::vector<base::OrderByType> ToOrder(const TencentBillChargeItemList& items) {
  std::map<std::string, base::OrderByType> by_type;
  for (const auto& i : items) {
    for (const auto& s : i.BySpec) AddOrders(by_type, s.AmountsByType);
  }
  return Sorted(std::move(by_type));
}

base::RBillSimple ToRBillSimple(const TencentResourceBill& row, const base::Account& account) {
  base::RBillSimple s;
  s.AccountId = account.Id;
  s.AccountName = account.Name;
  s.AccountType = account.Type;
  s.NRN = row.NRN;
  s.ResourceId = row.ResourceId;
  s.Alias = row.Alias;
  s.ResourceTypeCode = row.ResourceTypeCode;
  s.ResourceTypeName = row.ResourceTypeName;
  s.Timestamp = row.Base.Timestamp;
  s.Granularity = row.Base.Granularity;
  s.ServiceCode = row.Dim.ServiceCode;
  s.ServiceName = row.Dim.ServiceName;
  s.Location = account.Location;
  s.RegionCode = row.Dim.RegionCode;
  s.RegionName = row.Dim.RegionName;
  s.ChargeType = row.Dim.ChargeType;
  s.Currency = row.Base.Currency;
  s.Payment = row.Bill.CashPayAmount.Round(6).ToDouble();
  s.GroupKey = "project";
  s.GroupName = row.Dim.ProjectName;
  for (const auto& t : row.TagBills) s.Tags.push_back(base::Tag{t.TagKey, t.TagVal, ""});
  return s;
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

base::ChargeItem ToChargeItem(const TencentBillChargeItem& item, std::string_view granularity,
                              std::string_view timestamp, std::string_view currency, std::string_view charge_type,
                              std::string_view region_code, std::string_view region_name,
                              const nurv::common::ZonedTime& now) {
  base::ChargeItem c;
  c.Code = item.Code;
  c.Name = item.Name;
  c.Bill = ToBill(item.Sum(), granularity, timestamp, currency, charge_type, now);
  for (const auto& s : item.BySpec) {
    auto e = std::make_shared<base::ChargeItemElement>();
    e->Key = s.Spec + "::" + s.ChargeType + "::" + std::string(region_code);
    e->Spec = s.Spec;
    e->ChargeType = s.ChargeType;
    e->RegionCode = region_code;
    e->RegionName = region_name;
    e->Bill = ToBill(s.Sum(), granularity, timestamp, currency, charge_type, now);
    e->PriceByUnit = Pairs(s.PriceByUnit);
    e->UsageByUnit = Pairs(s.UsageByUnit);
    e->RunningPeriodByUnit = Pairs(s.RunningPeriodByUnit);
    c.Elements.push_back(std::move(e));
  }
  c.Finish();
  return c;
}

base::ChargeItemList ToChargeItemList(const TencentResourceBill& row, const nurv::common::ZonedTime& now) {
  base::ChargeItemList out;
  for (const auto& item : row.ChargeItems) {
    out.push_back(std::make_shared<base::ChargeItem>(ToChargeItem(item, row.Base.Granularity, row.Base.Timestamp,
                                                                  row.Base.Currency, row.Dim.ChargeType,
                                                                  row.Dim.RegionCode, row.Dim.RegionName, now)));
  }
  std::sort(out.begin(), out.end(), [](const base::ChargeItemRef& a, const base::ChargeItemRef& b) {
    const double x = InvoiceTotal(a->Bill), y = InvoiceTotal(b->Bill);
    if (x != y) return x > y;
    return a->Name < b->Name;
  });
  return out;
}

base::RBill ToRBill(const TencentResourceBill& row, const base::Account& account, TencentResourceBill* prev,
                    const nurv::common::ZonedTime& now) {
  base::RBill r = base::NewRBill(row.Base.Granularity, row.Base.Timestamp, row.Base.Currency);
  r.AccountId = account.Id;
  r.AccountName = account.Name;
  r.AccountType = account.Type;
  r.NRN = row.NRN;
  r.ResourceId = row.ResourceId;
  r.Alias = row.Alias;
  r.Location = account.Location;
  r.RegionCode = row.Dim.RegionCode;
  r.RegionName = row.Dim.RegionName;
  r.ServiceCode = row.Dim.ServiceCode;
  r.ServiceName = row.Dim.ServiceName;
  r.ResourceTypeCode = row.ResourceTypeCode;
  r.ResourceTypeName = row.ResourceTypeName;
  r.ChargeType = row.Dim.ChargeType;
  r.Bill = common::RowBill<TencentResourceBillTraits>(row, now);
  r.ChargeItems = ToChargeItemList(row, now);
  if (prev != nullptr) {
    for (auto& item : r.ChargeItems) {
      TencentBillChargeItem* last = nullptr;
      for (auto& p : prev->ChargeItems) {
        if (p.Name == item->Name && p.Code == item->Code) last = &p;
        if (last != nullptr) break;
      }
      if (last == nullptr) last = &prev->ChargeItems.emplace_back(TencentBillChargeItem{item->Name, item->Code, {}});
      auto converted = ToChargeItem(*last, row.Base.Granularity, row.Base.Timestamp, row.Base.Currency,
                                    row.Dim.ChargeType, row.Dim.RegionCode, row.Dim.RegionName, now);
      item->ApplyLast(&converted);
    }
    auto prev_total = [&](const Decimal& v) {
      base::Amount a = base::NewAmount(row.Base.Currency);
      a.Total = v.Round(6).ToDouble();
      return a;
    };
    r.Bill.Invoice.Prev = prev_total(prev->Bill.Invoice());
    r.Bill.Discount.Prev = prev_total(prev->Bill.Discount());
    r.Bill.Payment.Prev = prev_total(prev->Bill.Payment());
  }
  r.OrderList = ToOrder(row.ChargeItems);
  for (const auto& t : row.TagBills) {
    if (t.TagVal != kUnassignedTagValue) r.Tags.push_back(base::Tag{t.TagKey, t.TagVal, ""});
  }
  return r;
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
