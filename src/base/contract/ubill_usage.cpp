#include "base/contract/ubill_usage.h"

#include <algorithm>

#include "base/contract/series.h"
#include "common/round.h"

namespace nurv::base {

void UBillUsage::Describe(common::RecordBuilder<UBillUsage>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, UsageList, "usageList");
}


namespace {
constexpr std::string_view kArrow = "\u279C";

double Total(const OptAmount& a) { return Bill::TotalOf(a); }

// Converts the row's bill into the target currency (rates of its month and
// the month before); with orders, their invoice and payment too.
double ConvertRow(UsageByGroup& row, const ExchangeSet& set, std::string_view to, bool orders) {
  auto& b = row.Bill;
  double rate = set.GetRate(b.Timestamp, b.Currency, to).Rate;
  double last_rate = set.GetRate(MonthBefore(b.Timestamp), b.Currency, to).Rate;
  b.ApplyExchange(to, rate, last_rate);
  if (orders) {
    for (auto& o : row.OrderList) {
      o.Invoice = common::RoundFloat64(rate * o.Invoice, 6);
      o.Payment = common::RoundFloat64(rate * o.Payment, 6);
    }
  }
  return rate;
}

UBillUsageByGroupRef Entry(std::string_view unit_id, std::string_view unit_name, double coverage,
                           const Account& account, const UsageByGroupRef& row) {
  auto e = std::make_shared<UBillUsageByGroup>();
  e->UnitId = unit_id;
  e->UnitName = unit_name;
  e->Coverage = coverage;
  e->AccountId = account.Id;
  e->AccountType = account.Type;
  e->AccountName = account.Name;
  e->UsageByGroup = row;
  return e;
}

const Bill& EntryBill(const UBillUsageByGroup& e) { return e.UsageByGroup->Bill; }
}  // namespace

std::string UBillUsageByGroup::UnitRowKey() const { return UnitId + "::" + UsageByGroup->Key(); }

std::string UBillUsageByGroup::ToUsageChangeStr(std::string_view bill_type, std::string_view charge_type) const {
  const auto& r = *UsageByGroup;
  std::string desc;
  for (std::string_view part : {std::string_view(AccountName), std::string_view(AccountType),
                                std::string_view(r.ServiceName), std::string_view(r.ResourceTypeName),
                                std::string_view(r.RegionName), std::string_view(r.ChargeType)}) {
    if (part.empty()) continue;
    if (!desc.empty()) desc += ", ";
    desc += part;
  }
  return r.ChangeLines(bill_type, charge_type, desc);
}

std::map<std::string, UBillUsageByGroupList> UBillUsageByGroupList::GroupBy(std::string_view group_by) const {
  std::map<std::string, UBillUsageByGroupList> out;
  for (const auto& e : *this) {
    const auto& r = *e->UsageByGroup;
    std::string label;
    if (common::EqualFold(group_by, kGroupByTotal)) {
      label = r.ChargeItemName + std::string(kArrow) + r.ServiceName;
    } else if (group_by.starts_with(kTagGroupByPrefix)) {
      label = r.GroupKey.Key;
    } else if (group_by == "service") {
      label = r.ChargeItemName + std::string(kArrow) + r.GroupKey.Key;
    } else {
      label = r.ChargeItemName + std::string(kArrow) + r.GroupKey.Key + std::string(kArrow) + r.ServiceName;
    }
    out[label].push_back(e);
  }
  return out;
}

namespace {
UsageByGroupList Rows(const UBillUsageByGroupList& l) {
  UsageByGroupList rows;
  rows.reserve(l.size());
  for (const auto& e : l) rows.push_back(e->UsageByGroup);
  return rows;
}
}  // namespace

Bill UBillUsageByGroupList::Bill() const { return Rows(*this).Bill(); }
UnitValuePairList UBillUsageByGroupList::UsageByUnit() const { return Rows(*this).UsageByUnit(); }
UnitValuePairList UBillUsageByGroupList::RunningPeriodByUnit() const { return Rows(*this).RunningPeriodByUnit(); }

void UBillUsage::AddABillUsage(const Account& account, const UsageByGroupRef& row, const MonthlyMappingExt& mapping,
                               const UnitTree& unit, const ExchangeSet& set, std::string_view to_currency,
                               std::string_view rbac_access_id) {
  ConvertRow(*row, set, to_currency, true);
  const auto* am = mapping.GetAccountMappingExt(account.Id, rbac_access_id);
  if (am == nullptr || am->IsResourceMapping) return;
  const auto* gm = am->GetGroupMappingExt(row->GroupKey.Key);
  if (gm == nullptr) return;
  if (gm->IsRowMapping()) {
    const auto* rm = gm->GetGroupRowMappingExt(row->DimList);
    if (rm == nullptr) return;
    auto share = rm->GetUnitMappingExtAsMergeChild(unit);
    if (share.Coverage <= 0) return;
    row->Bill.ApplyCoverage(share.Coverage);
    row->Coverage = share.Coverage;
    for (auto& o : row->OrderList) {
      o.Invoice = common::RoundFloat64(share.Coverage * o.Invoice, 6);
      o.Payment = common::RoundFloat64(share.Coverage * o.Payment, 6);
    }
    UsageList.push_back(Entry(share.UnitId, share.UnitName, share.Coverage, account, row));
    return;
  }
  double share = 0;
  for (const auto& m : gm->ListUnitMappingByRoot(unit)) {
    if (m.Coverage > 0) share += m.Coverage;
  }
  if (share <= 0) return;
  UsageList.push_back(Entry(unit.Id, unit.FullName, share, account, row));
  row->Bill.ApplyCoverage(share);
}

void UBillUsage::AddABillUsageResourceMapping(const Account& account, const UsageByGroupRef& row,
                                              const MonthlyMappingExt& mapping, const UnitTree& unit,
                                              const ExchangeSet& set, std::string_view to_currency,
                                              std::string_view rbac_access_id) {
  ConvertRow(*row, set, to_currency, true);
  const auto* am = mapping.GetAccountMappingExt(account.Id, rbac_access_id);
  if (am == nullptr || !am->IsResourceMapping) return;
  UsageList.push_back(Entry(unit.Id, unit.ShortName, 1, account, row));
}

void UBillUsage::WithUncategorized(const Account& account, const UsageByGroupRef& row,
                                   const MonthlyMappingExt& mapping, const ExchangeSet& set,
                                   std::string_view to_currency, std::string_view rbac_access_id) {
  ConvertRow(*row, set, to_currency, false);
  const auto* am = mapping.GetAccountMappingExt(account.Id, rbac_access_id);
  if (am == nullptr || am->IsResourceMapping) return;
  const auto* gm = am->GetGroupMappingExt(row->GroupKey.Key);
  if (gm == nullptr) {
    UsageList.push_back(Entry(kUncategorized, kUncategorized, 1, account, row));
    return;
  }
  if (gm->Coverage >= 1) return;
  double rest = 1 - gm->Coverage;
  row->Bill.ApplyCoverage(rest);
  UsageList.push_back(Entry(kUncategorized, kUncategorized, rest, account, row));
}

void UBillUsage::WithUncategorizedResourceMapping(const Account& account, const UsageByGroupRef& row,
                                                  const MonthlyMappingExt& mapping, const ExchangeSet& set,
                                                  std::string_view to_currency, std::string_view rbac_access_id) {
  ConvertRow(*row, set, to_currency, false);
  const auto* am = mapping.GetAccountMappingExt(account.Id, rbac_access_id);
  if (am == nullptr || !am->IsResourceMapping) return;
  UsageList.push_back(Entry(kUncategorized, kUncategorized, 1, account, row));
}

void UBillUsage::SkipZero() {
  std::erase_if(UsageList,
                [](const UBillUsageByGroupRef& e) { return e->UsageByGroup->Bill.IsZeroAtPrecision(6); });
}

std::unordered_map<std::string, UBillUsageByGroupRef> UBillUsage::ByGroupM() const {
  std::unordered_map<std::string, UBillUsageByGroupRef> m;
  for (const auto& e : UsageList) m[e->UnitRowKey()] = e;
  return m;
}

void UBillUsage::Finish() {
  std::sort(UsageList.begin(), UsageList.end(), [](const UBillUsageByGroupRef& a, const UBillUsageByGroupRef& b) {
    return Total(a->UsageByGroup->Bill.Payment.Curr) > Total(b->UsageByGroup->Bill.Payment.Curr);
  });
}

void UBillUsage::SortByInvoiceChangeIncreaseOnDemand() {
  SortByBillChange(UsageList, &Bill::ChangeAmountInvoiceOnDemand, EntryBill);
}
void UBillUsage::SortByInvoiceChangeIncreaseSubscription() {
  SortByBillChange(UsageList, &Bill::ChangeAmountInvoiceSubscription, EntryBill);
}
void UBillUsage::SortByPaymentChangeIncreaseOnDemand() {
  SortByBillChange(UsageList, &Bill::ChangeAmountPaymentOnDemand, EntryBill);
}
void UBillUsage::SortByPaymentChangeIncreaseSubscription() {
  SortByBillChange(UsageList, &Bill::ChangeAmountPaymentSubscription, EntryBill);
}

void UBillUsageList::ApplyPrev() {
  SortByTimestamp(*this, true);
  for (size_t i = 1; i < size(); ++i) {
    auto prev = (*this)[i - 1]->ByGroupM();
    for (auto& e : (*this)[i]->UsageList) {
      auto& b = e->UsageByGroup->Bill;
      auto it = prev.find(e->UnitRowKey());
      if (it != prev.end()) {
        b.ApplyLast(&it->second->UsageByGroup->Bill);
      } else {
        ZeroPrevious(b);
      }
    }
  }
}

}  // namespace nurv::base

namespace nurv::common {

namespace {
// The entry's own members, declared once for its JSON form.
struct UBillEntryHead {
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;
  std::string AccountId;
  std::string AccountType;
  std::string AccountName;
  static void Describe(RecordBuilder<UBillEntryHead>& b) {
    NURV_FIELD(b, UnitId, "unitId");
    NURV_FIELD(b, UnitName, "unitName");
    NURV_FIELD(b, Coverage, "coverage");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, AccountType, "accountType");
    NURV_FIELD(b, AccountName, "accountName");
  }
};
}  // namespace

void Codec<base::UBillUsageByGroup>::Write(JsonWriter& w, const base::UBillUsageByGroup& v) {
  UBillEntryHead head{v.UnitId, v.UnitName, v.Coverage, v.AccountId, v.AccountType, v.AccountName};
  w.BeginObject();
  WriteRecordMembers(w, DescOf<UBillEntryHead>(), &head);
  // The row's own coverage is hidden by the entry's.
  if (v.UsageByGroup) WriteRecordMembers(w, DescOf<base::UsageByGroup>(), v.UsageByGroup.get(), "coverage");
  w.EndObject();
}

Status Codec<base::UBillUsageByGroup>::Read(JsonIn in, base::UBillUsageByGroup& v) {
  UBillEntryHead head;
  if (auto st = ReadRecord(in, DescOf<UBillEntryHead>(), &head); !st) return st;
  v.UnitId = head.UnitId;
  v.UnitName = head.UnitName;
  v.Coverage = head.Coverage;
  v.AccountId = head.AccountId;
  v.AccountType = head.AccountType;
  v.AccountName = head.AccountName;
  auto row = std::make_shared<base::UsageByGroup>();
  if (auto st = ReadRecord(in, DescOf<base::UsageByGroup>(), row.get()); !st) return st;
  row->Coverage = 0;
  v.UsageByGroup = std::move(row);
  return Ok();
}

}  // namespace nurv::common
