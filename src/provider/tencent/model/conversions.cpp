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
