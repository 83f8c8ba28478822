// Building a unit bill: construction, allocation of account bills through the
// month's mapping, resource-mapped accounts, finishing, the uncategorized rest
// and the relabelling of bills of mounted (shared) units.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "base/alloc/mapping_views.h"
#include "base/alloc/ubill.h"
#include "base/core/user.h"
#include "common/round.h"

namespace nurv::base {

namespace {

double PaymentOf(const Bill& b) { return Bill::TotalOf(b.Payment.Curr); }
double InvoiceOf(const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); }

Bill& BillOfCurrency(std::vector<Bill>& list, const Bill& owner, std::string_view currency) {
  for (auto& b : list) {
    if (b.Currency == currency) return b;
  }
  return list.emplace_back(NewBill(owner.Granularity, owner.Timestamp, currency));
}

UBillByAccount* FirstShare(std::vector<UBillByAccount>& shares, std::string_view account_id) {
  for (auto& s : shares) {
    if (s.AccountId == account_id) return &s;
  }
  return nullptr;
}

template <class T, class Key>
auto IndexBy(std::vector<T>& list, Key&& key) {
  std::unordered_map<std::string, T*> m;
  for (auto& v : list) m[std::string(key(v))] = &v;
  return m;
}

// A node standing for the unit alone: the unit's own child gets exactly the
// pieces mapped to the unit itself.
UnitTree SelfNode(const std::string& id) {
  UnitTree t;
  t.Id = id;
  t.ShortName = "/";
  t.FullName = "/";
  return t;
}

// The fields a unit bill and a child share while allocating.
struct Sink {
  Bill& total;
  std::vector<Bill>& by_currency;
  std::vector<UBillByAccount>& shares;
  bool is_child;

  const std::string& Target() const { return total.Currency; }

  // The first share of the account, else a new one described by the bill
  // and the account mapping.
  UBillByAccount& Share(std::string_view account_id, const ABill& a, const AccountMappingExt& am) {
    if (auto* s = FirstShare(shares, account_id)) return *s;
    UBillByAccount& s = shares.emplace_back();
    s.AccountId = a.Id;
    s.AccountName = a.Name;
    s.AccountType = a.Type;
    s.GroupBy = a.GroupBy;
    s.Bill = NewBill(a.Bill.Granularity, a.Bill.Timestamp, Target());
    s.RbacAccessId = am.RbacAccessId;
    s.OwnerId = am.OwnerId;
    s.OwnerEmail = am.OwnerEmail;
    s.OwnerName = am.OwnerName;
    s.IsResourceMapping = am.IsResourceMapping;
    return s;
  }

  // The source-currency piece goes to the entry of its currency; a child of
  // another currency also keeps the converted piece in an entry of its own.
  void AddByCurrency(std::string_view source, const Bill& unconverted, const Bill& converted) {
    BillOfCurrency(by_currency, total, source).AddBill(unconverted);
    if (is_child && source != Target()) BillOfCurrency(by_currency, total, Target()).AddBill(converted);
  }
};

// Built in place: the records are large.
UBillByAccountGroup& NewPiece(std::vector<UBillByAccountGroup>& groups, const ABillGroup& g,
                              const UnitMappingExt& um, Bill bill) {
  UBillByAccountGroup& piece = groups.emplace_back();
  piece.GroupKey = g.GroupKey;
  piece.ResourceCount = g.ResourceCount;
  piece.Bill = std::move(bill);
  piece.Coverage = um.Coverage;
  piece.UnitId = um.UnitId;
  piece.UnitName = um.UnitName;
  return piece;
}

UBillByAccountGroupRow& NewPieceRow(std::vector<UBillByAccountGroupRow>& rows, std::string_view unit_id,
                                    std::string_view unit_name, double coverage, const ABillGroupRow& row) {
  UBillByAccountGroupRow& r = rows.emplace_back();
  r.UnitId = unit_id;
  r.UnitName = unit_name;
  r.Coverage = coverage;
  r.Dims = row.Dims;
  r.Bill = row.Bill.Copy();
  return r;
}

void Allocate(Sink sink, const ABill& a, const AccountMappingExt& am, const UnitTree& root, const ExchangeSet& ex) {
  const std::string& to = sink.Target();
  UBillByAccount& share = sink.Share(a.Id, a, am);
  share.Bill.NoData = a.Bill.NoData;
  const auto [rate_this, rate_last] = ex.GetRateTwoMonths(a.Bill.Timestamp, a.Bill.Currency, to);
  auto convert = [&](Bill& b) { b.ApplyExchange(to, rate_this.Rate, rate_last.Rate); };
  const auto group_mappings = am.GroupMappingExtM();
  // The units at `root` or below, once for the whole bill rather than once
  // for every group and row.
  std::unordered_set<std::string> in_tree = root.ListChildIdsAsMap();
  in_tree.insert(root.Id);
  auto takes = [&](const UnitMappingExt& um) { return um.Coverage > 0 && in_tree.contains(um.UnitId); };
  for (const ABillGroup& g : a.Groups) {
    auto found = group_mappings.find(g.GroupKey.Key);
    if (found == group_mappings.end()) continue;
    const GroupMappingExt& gm = *found->second;
    if (gm.IsRowMapping()) {
      if (!g.Rows) continue;
      const auto row_mappings = gm.GroupRowMappingM();
      for (const ABillGroupRow& row : *g.Rows) {
        auto rm = row_mappings.find(ValueId(row.Dims));
        if (rm == row_mappings.end()) continue;
        for (const UnitMappingExt& um : rm->second->UnitMappingList) {
          if (!takes(um)) continue;
          UBillByAccountGroup& piece =
              NewPiece(share.Groups, g, um, NewBill(a.Bill.Granularity, a.Bill.Timestamp, to));
          UBillByAccountGroupRow& r = NewPieceRow(piece.Rows, um.UnitId, um.UnitName, um.Coverage, row);
          convert(r.Bill);
          r.Bill.ApplyCoverage(um.Coverage);
          // Only the covered part was allocated, so only that is counted in
          // the source currency (the whole row once per unit would inflate it).
          Bill unconverted = row.Bill.Copy();
          unconverted.ApplyCoverage(um.Coverage);
          sink.AddByCurrency(a.Bill.Currency, unconverted, r.Bill);
          piece.Bill.AddBill(r.Bill);
          share.Bill.AddBill(r.Bill);
          sink.total.AddBill(r.Bill);
        }
      }
      continue;
    }
    if (gm.Coverage <= 0) continue;
    for (const UnitMappingExt& um : gm.UnitMappingList) {
      if (!takes(um)) continue;
      UBillByAccountGroup& piece = NewPiece(share.Groups, g, um, g.Bill.Copy());
      piece.Bill.ApplyCoverage(um.Coverage);
      convert(piece.Bill);
      if (g.Rows) {
        for (const ABillGroupRow& row : *g.Rows) {
          UBillByAccountGroupRow& r = NewPieceRow(piece.Rows, um.UnitId, um.UnitName, um.Coverage, row);
          r.Bill.ApplyCoverage(um.Coverage);
          convert(r.Bill);
        }
      }
      Bill unconverted = g.Bill.Copy();
      unconverted.ApplyCoverage(um.Coverage);
      sink.AddByCurrency(a.Bill.Currency, unconverted, piece.Bill);
      share.Bill.AddBill(piece.Bill);
      sink.total.AddBill(piece.Bill);
    }
  }
}

// Steps shared by the unit bill and its children for one resource-mapped
// part: the part converted into the share, its groups and rows named after
// the unit, the unconverted part by currency.
void AddResourcePart(Sink sink, UBillByAccount& share, const ABill& account_bill, const std::string& unit_id,
                     const std::string& unit_name, const ABill& part, const ExchangeSet& ex) {
  const std::string& to = sink.Target();
  const auto [rate_this, rate_last] = ex.GetRateTwoMonths(account_bill.Bill.Timestamp, account_bill.Bill.Currency, to);
  auto converted = [&](const Bill& b) {
    Bill c = b.Copy();
    c.ApplyExchange(to, rate_this.Rate, rate_last.Rate);
    return c;
  };
  Bill whole = converted(part.Bill);
  share.Bill.AddBill(whole);
  UnitMappingExt um;
  um.UnitId = unit_id;
  um.UnitName = unit_name;
  um.Coverage = 1;
  for (const ABillGroup& g : part.Groups) {
    UBillByAccountGroup& piece = NewPiece(share.Groups, g, um, converted(g.Bill));
    if (!g.Rows) continue;
    for (const ABillGroupRow& row : *g.Rows) {
      UBillByAccountGroupRow& r = NewPieceRow(piece.Rows, unit_id, unit_name, 1, row);
      r.Bill = converted(row.Bill);
    }
  }
  sink.AddByCurrency(account_bill.Bill.Currency, part.Bill.Copy(), whole);
  sink.total.AddBill(whole);
}

const UnitTree* DirectChild(const UnitTree& root, std::string_view id) { return root.GetChild(id); }

// Largest first by one total. The records are large, so the order is found
// on (total, index) pairs and each record is then moved once.
template <class T>
void SortDescBy(std::vector<T>& list, double (*total)(const Bill&)) {
  std::vector<std::pair<double, size_t>> order;
  order.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) order.emplace_back(total(list[i].Bill), i);
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<T> sorted;
  sorted.reserve(list.size());
  for (const auto& [_, i] : order) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

void SortSharesBy(std::vector<UBillByAccount>& shares, double (*share_total)(const Bill&),
                  double (*group_total)(const Bill&)) {
  SortDescBy(shares, share_total);
  for (auto& s : shares) SortDescBy(s.Groups, group_total);
}

void SortByCurrencyDesc(std::vector<Bill>& list) {
  std::sort(list.begin(), list.end(), [](const Bill& x, const Bill& y) { return x.Currency > y.Currency; });
}

// Names of a relabelled node: the mounted root's or a mounted descendant's.
const UnitTreeMount* MountedNode(const UnitTreeMount& root,
                                 const std::unordered_map<std::string, const UnitTreeMount*>& below,
                                 const std::string& id) {
  if (root.Id == id) return &root;
  auto it = below.find(id);
  return it == below.end() ? nullptr : it->second;
}

std::string MountedId(const UnitTreeMount& root, std::string_view id) {
  return fmt::format("{}-{}", root.MountPoint.Id, id);
}

// Steps shared by the unit bill and a child: id, ruleset and names.
template <class T>
bool Relabel(T& entry, const UnitTreeMount& root,
             const std::unordered_map<std::string, const UnitTreeMount*>& below) {
  if (entry.MountPoint) return false;
  entry.MountPoint = root.MountPoint;
  entry.Id = MountedId(root, entry.Id);
  entry.RulesetId = root.MountPoint.RulesetIdRemote;
  entry.RulesetName = root.MountPoint.RulesetNameRemote;
  if (const UnitTreeMount* node = MountedNode(root, below, entry.Id)) {
    entry.FullName = node->FullName;
    entry.ShortName = node->ShortName;
  }
  return true;
}

void RelabelShare(UBillByAccount& share, const UnitTreeMount& root,
                  const std::unordered_map<std::string, const UnitTreeMount*>& below) {
  if (share.MountPoint) return;
  share.MountPoint = root.MountPoint;
  for (auto& g : share.Groups) {
    g.UnitId = MountedId(root, g.UnitId);
    const UnitTreeMount* node = MountedNode(root, below, g.UnitId);
    if (node != nullptr) g.UnitName = node->FullName;
    for (auto& r : g.Rows) {
      r.UnitId = MountedId(root, r.UnitId);
      if (node != nullptr) r.UnitName = node->FullName;
    }
  }
}

void RelabelChild(UBillChild& child, const UnitTreeMount& root,
                  const std::unordered_map<std::string, const UnitTreeMount*>& below) {
  if (!Relabel(child, root, below)) return;
  for (auto& share : child.BillByAccount) RelabelShare(share, root, below);
}

// A unit bill or child headed with a node's (or another bill's) names.
template <class T, class N>
T Headed(const N& node, std::string_view rs_name, std::string_view rs_id, const Bill& bill) {
  T out;
  out.Id = node.Id;
  out.ShortName = node.ShortName;
  out.FullName = node.FullName;
  out.RulesetName = rs_name;
  out.RulesetId = rs_id;
  out.Bill = bill;
  return out;
}

UBillChild ChildOf(const UnitTree& node, const RulesetExt& rs, const Bill& bill) {
  return Headed<UBillChild>(node, rs.Name, rs.Id, bill);
}

std::string CurrencyFor(const User& user, std::string_view to_currency) {
  return to_currency.empty() ? user.Currency : std::string(to_currency);
}

}  // namespace

// ---- construction ----

UBillChild NewUBillChildFromUnitTree(const User& user, const UnitTree& root, const RulesetExt& rs,
                                     std::string_view granularity, std::string_view ts,
                                     std::string_view to_currency) {
  return ChildOf(root, rs, NewBill(granularity, ts, CurrencyFor(user, to_currency)));
}

UBill NewUBillFromUnitTree(const User& user, const UnitTree& root, const RulesetExt& rs,
                           std::string_view granularity, std::string_view ts, std::string_view to_currency) {
  UBill u = Headed<UBill>(root, rs.Name, rs.Id, NewBill(granularity, ts, CurrencyFor(user, to_currency)));
  u.Children.push_back(ChildOf(SelfNode(root.Id), rs, NewBill(granularity, ts, u.Bill.Currency)));
  for (const UnitTree& node : root.Children) {
    u.Children.push_back(NewUBillChildFromUnitTree(user, node, rs, granularity, ts, to_currency));
  }
  return u;
}

// ---- allocation ----

void UBillChild::AddABill(const ABill& a_bill, const MonthlyMappingExt& m_mapping, const UnitTree& root,
                          const ExchangeSet& ex, std::string_view rbac_access_id) {
  if (a_bill.Bill.Timestamp != Bill.Timestamp) return;
  const AccountMappingExt* am = m_mapping.GetAccountMappingExt(a_bill.Id, rbac_access_id);
  if (am == nullptr || am->IsResourceMapping) return;
  Allocate(Sink{Bill, BillByCurrency, BillByAccount, true}, a_bill, *am, root, ex);
}

void UBill::AddABill(std::shared_ptr<const ABill> a_bill, const MonthlyMappingExt& m_mapping, const UnitTree& root,
                     const ExchangeSet& ex, std::string_view rbac_access_id) {
  if (!a_bill || a_bill->Bill.Timestamp != Bill.Timestamp) return;
  ABillList.push_back(a_bill);
  const AccountMappingExt* am = m_mapping.GetAccountMappingExt(a_bill->Id, rbac_access_id);
  if (am == nullptr || am->IsResourceMapping) return;
  Allocate(Sink{Bill, BillByCurrency, BillByAccount, false}, *a_bill, *am, root, ex);
  for (auto& child : Children) {
    if (child.Id == Id) {
      child.AddABill(*a_bill, m_mapping, SelfNode(Id), ex, am->RbacAccessId);
    } else if (const UnitTree* node = DirectChild(root, child.Id)) {
      child.AddABill(*a_bill, m_mapping, *node, ex, am->RbacAccessId);
    }
  }
}

void UBillChild::AddABillResourceMapping(const ResourceBillsByUnit& a_bill_by_unit_id,
                                         const std::unordered_map<std::string, const UnitTree*>& child_uid_m,
                                         const ExchangeSet& ex, const AccountMappingExt& a_mapping) {
  if (a_bill_by_unit_id.empty()) return;
  const ABill& account_bill = *a_bill_by_unit_id.begin()->second;
  Sink sink{Bill, BillByCurrency, BillByAccount, true};
  UBillByAccount& share = sink.Share(a_mapping.AccountId, account_bill, a_mapping);
  share.Bill.NoData = account_bill.Bill.NoData;
  for (const auto& [unit_id, part] : a_bill_by_unit_id) {
    auto node = child_uid_m.find(unit_id);
    if (node == child_uid_m.end() || !part) continue;
    AddResourcePart(sink, share, account_bill, unit_id, node->second->ShortName, *part, ex);
  }
}

void UBill::AddABillResourceMapping(const ResourceBillsByUnit& a_bill_by_unit_id, const UnitTree& root,
                                    const ExchangeSet& ex, const AccountMappingExt& a_mapping) {
  if (a_bill_by_unit_id.empty()) return;
  std::shared_ptr<const ABill> account_bill;
  for (const auto& [unit_id, part] : a_bill_by_unit_id) {
    if (!part) continue;
    ABillList.push_back(part);
    account_bill = part;
  }
  if (!account_bill) return;
  Sink sink{Bill, BillByCurrency, BillByAccount, false};
  UBillByAccount* share = &sink.Share(a_mapping.AccountId, *account_bill, a_mapping);
  share->Bill.NoData = account_bill->Bill.NoData;
  const auto below = root.ListChildrenAsMap();
  for (const auto& [unit_id, part] : a_bill_by_unit_id) {
    if (!part) continue;
    std::string unit_name;
    if (unit_id == Id) {
      unit_name = FullName;
    } else if (auto it = below.find(unit_id); it != below.end()) {
      unit_name = it->second->FullName;
    }
    AddResourcePart(sink, *share, *account_bill, unit_id, unit_name, *part, ex);
  }
  const UnitTree self = SelfNode(Id);
  for (auto& child : Children) {
    std::unordered_map<std::string, const UnitTree*> uid_m;
    if (child.Id == Id) {
      uid_m.emplace(Id, &self);
    } else if (const UnitTree* node = DirectChild(root, child.Id)) {
      uid_m = node->ListChildrenAsMap();
      uid_m[node->Id] = node;
    } else {
      continue;
    }
    child.AddABillResourceMapping(a_bill_by_unit_id, uid_m, ex, a_mapping);
  }
}

// ---- look-ups ----

Bill& UBillChild::GetBillByCurrency(std::string_view currency) { return BillOfCurrency(BillByCurrency, Bill, currency); }
Bill& UBill::GetBillByCurrency(std::string_view currency) { return BillOfCurrency(BillByCurrency, Bill, currency); }

void UBill::AddRate(const RateForCalc& rate) {
  for (const auto& r : RateList) {
    if (r.From == rate.From && r.To == rate.To) return;
  }
  RateList.push_back(rate);
}

std::unordered_map<std::string, UBillChild*> UBill::ByChildM() {
  return IndexBy(Children, [](const UBillChild& c) -> const std::string& { return c.Id; });
}
std::unordered_map<std::string, Bill*> UBill::ByCurrencyM() {
  return IndexBy(BillByCurrency, [](const base::Bill& b) -> const std::string& { return b.Currency; });
}
std::unordered_map<std::string, UBillByAccount*> UBill::ByAccountM() {
  return IndexBy(BillByAccount, [](const UBillByAccount& s) -> const std::string& { return s.AccountId; });
}
std::unordered_map<std::string, UBillByAccount*> UBillChild::ByAccountM() {
  return IndexBy(BillByAccount, [](const UBillByAccount& s) -> const std::string& { return s.AccountId; });
}
std::unordered_map<std::string, UBillByAccountGroup*> UBillByAccount::ByGroupM() {
  return IndexBy(Groups, [](const UBillByAccountGroup& g) -> const std::string& { return g.GroupKey.Key; });
}
std::unordered_map<std::string, UBillByAccountGroupRow*> UBillByAccountGroup::ByRowM() {
  return IndexBy(Rows, [](const UBillByAccountGroupRow& r) { return ValueId(r.Dims); });
}

UBillChild* UBill::GetChildById(std::string_view id) {
  auto it = std::find_if(Children.begin(), Children.end(), [&](const UBillChild& c) { return c.Id == id; });
  return it == Children.end() ? nullptr : &*it;
}
UBillByAccount* UBill::GetABillById(std::string_view account_id) { return FirstShare(BillByAccount, account_id); }
UBillByAccount* UBillChild::GetABillById(std::string_view account_id) {
  return FirstShare(BillByAccount, account_id);
}

// ---- finishing and sorts ----

void UBillChild::Finish() {
  SortByCurrencyDesc(BillByCurrency);
  SortSharesBy(BillByAccount, InvoiceOf, InvoiceOf);
}

void UBill::Finish(const User& /*user*/, const ExchangeSet& ex_set) {
  for (const auto& b : BillByCurrency) AddRate(ex_set.GetRate(Bill.Timestamp, b.Currency, Bill.Currency));
  for (auto& child : Children) child.Finish();
  SortByCurrencyDesc(BillByCurrency);
  SortSharesBy(BillByAccount, InvoiceOf, PaymentOf);
  for (auto& child : Children) {
    if (child.Id == Id) child.Id += kSelfChildSuffix;
  }
}

void UBill::SortABillListByPaymentDesc() { SortDescBy(BillByAccount, PaymentOf); }

void UBill::SortUBillListByPaymentDesc() { SortDescBy(Children, PaymentOf); }

double UBill::DisAmount() const {
  const double p = Bill::TotalOf(Bill.Price);
  const double i = InvoiceOf(Bill);
  if (p == 0 || i == 0 || std::fabs(i) >= std::fabs(p)) return 0;
  return common::RoundFloat64(std::fabs(p - i), 4);
}

// ---- uncategorized rest ----

namespace {

UnitMappingExt RestMapping(std::string_view name, double rest) {
  UnitMappingExt um;
  um.UnitId = kUncategorizedChildId;
  um.UnitName = name;
  um.Exist = true;
  um.Coverage = rest;
  return um;
}

double RowCoverage(const GroupRowMappingExt* rm) {
  if (rm == nullptr) return 0;
  double sum = 0;
  for (const auto& um : rm->UnitMappingList) {
    if (um.Coverage > 0) sum += um.Coverage;
  }
  return sum;
}

// The rest of one group as a group mapping of the uncategorized unit: for a
// group allocated as a whole, 1 minus its coverage; for a group allocated by
// rows, each row's own rest (an unmapped row whole), so that what the units
// got and the rest add up to the group. Nothing when no rest is left.
std::optional<GroupMappingExt> RestOf(const ABillGroup& g, const GroupMappingExt& gm, std::string_view name) {
  GroupMappingExt rest;
  rest.GroupKey = g.GroupKey.Key;
  rest.GroupKeyDesc = g.GroupKey.Desc;
  rest.Exist = true;
  if (!gm.IsRowMapping()) {
    const double r = 1 - gm.Coverage;
    if (r <= 0) return std::nullopt;
    rest.UnitMappingList.push_back(RestMapping(name, r));
    return rest;
  }
  if (!g.Rows) return std::nullopt;
  const auto row_mappings = gm.GroupRowMappingM();
  std::unordered_map<std::string, bool> seen;
  for (const ABillGroupRow& row : *g.Rows) {
    std::string id = ValueId(row.Dims);
    if (!seen.emplace(id, true).second) continue;
    auto rm = row_mappings.find(id);
    const double r = 1 - RowCoverage(rm == row_mappings.end() ? nullptr : rm->second);
    if (r <= 0) continue;
    GroupRowMappingExt row_rest;
    row_rest.Dims = row.Dims;
    row_rest.Exist = true;
    row_rest.Coverage = r;
    row_rest.UnitMappingList.push_back(RestMapping(name, r));
    rest.GroupRowMappingList.push_back(std::move(row_rest));
  }
  if (rest.GroupRowMappingList.empty()) return std::nullopt;
  return rest;
}

// GetAccountMappingExt's choice, for marking what the bills hold.
AccountMappingExt* MutableAccountMapping(MonthlyMappingExt& m, std::string_view account_id,
                                         std::string_view access_id) {
  const AccountMappingExt* c = m.GetAccountMappingExt(account_id, access_id);
  if (c == nullptr) return nullptr;
  return &m.AccountMappingList[static_cast<size_t>(c - m.AccountMappingList.data())];
}

double UnitCoverageSum(const GroupMappingExt& gm) {
  double sum = 0;
  for (const auto& um : gm.UnitMappingList) sum += um.Coverage;
  return sum;
}

void FillRestCoverage(MonthlyMappingExt& m) {
  double month_sum = 0;
  size_t month_groups = 0;
  for (auto& am : m.AccountMappingList) {
    double sum = 0;
    for (auto& gm : am.GroupMappingList) {
      gm.Coverage = UnitCoverageSum(gm);
      sum += gm.Coverage;
    }
    am.Coverage = am.GroupMappingList.empty()
                      ? 0
                      : common::RoundFloat64(sum / static_cast<double>(am.GroupMappingList.size()), 4);
    month_sum += sum;
    month_groups += am.GroupMappingList.size();
  }
  m.Coverage = month_groups == 0 ? 0 : common::RoundFloat64(month_sum / static_cast<double>(month_groups), 4);
}

}  // namespace

void UBill::WithUncategorized(std::string_view lang, MonthlyMappingExt& m_mapping, const ExchangeSet& ex_set) {
  UBillChild* child = GetChildById(kUncategorizedChildId);
  if (child == nullptr) {
    UBillChild& c = Children.emplace_back();
    c.Id = kUncategorizedChildId;
    c.ShortName = c.FullName = lang == "zh" ? "未分配" : "Uncategorized";
    c.RulesetName = RulesetName;
    c.RulesetId = RulesetId;
    c.Bill = NewBill(Bill.Granularity, Bill.Timestamp, Bill.Currency);
    child = &c;
  }
  UnitTree node;
  node.Id = kUncategorizedChildId;
  node.ShortName = child->ShortName;
  node.FullName = child->ShortName;

  MonthlyMappingExt rest;
  rest.Month = Bill.Timestamp;
  for (const auto& a : ABillList) {
    AccountMappingExt* found = MutableAccountMapping(m_mapping, a->Id, a->RbacAccessId);
    if (found == nullptr || found->IsResourceMapping) continue;
    AccountMappingExt& am = rest.AccountMappingList.emplace_back();
    am.AccountId = a->Id;
    am.AccountName = a->Name;
    am.AccountType = a->Type;
    am.Currency = a->Bill.Currency;
    am.GroupBy = a->GroupBy;
    am.IsBillAvailable = true;
    for (const ABillGroup& g : a->Groups) {
      // The caller's mapping learns which of its groups the bills hold.
      auto gm = std::find_if(found->GroupMappingList.begin(), found->GroupMappingList.end(),
                             [&](const GroupMappingExt& m) { return m.GroupKey == g.GroupKey.Key; });
      if (gm == found->GroupMappingList.end()) continue;
      gm->Exist = true;
      if (auto r = RestOf(g, *gm, child->ShortName)) am.GroupMappingList.push_back(std::move(*r));
    }
    am.RbacAccessId = found->RbacAccessId;
    am.OwnerId = found->OwnerId;
    am.OwnerEmail = found->OwnerEmail;
    am.OwnerName = found->OwnerName;
  }
  FillRestCoverage(rest);
  for (const auto& a : ABillList) child->AddABill(*a, rest, node, ex_set, a->RbacAccessId);
  child->Finish();
  child->Bill.Round();
}

std::pair<double, bool> UBill::PaymentUncategorized() const {
  for (const auto& c : Children) {
    if (c.Id == kUncategorizedChildId) return {PaymentOf(c.Bill), true};
  }
  return {0, false};
}

// ---- shared units ----

void UBillByAccount::MergeMountPoint(const UnitTreeMount& root) { RelabelShare(*this, root, root.ListChildrenAsMap()); }

void UBillChild::MergeMountPoint(const UnitTreeMount& root) { RelabelChild(*this, root, root.ListChildrenAsMap()); }

void UBill::MergeMountPoint(const UnitTreeMount& root) {
  const auto below = root.ListChildrenAsMap();
  if (!Relabel(*this, root, below)) return;
  for (auto& child : Children) RelabelChild(child, root, below);
  for (auto& share : BillByAccount) RelabelShare(share, root, below);
}

UBillChild UBill::ToUBillChild(const UnitTreeMount& mp_tree) const {
  UBillChild c = Headed<UBillChild>(*this, RulesetName, RulesetId, Bill);
  c.BillByCurrency = BillByCurrency;
  c.BillByAccount = BillByAccount;
  c.MountPoint = MountPoint;
  if (!MountPoint) {
    c.MountPoint = mp_tree.MountPoint;
    c.Id = MountedId(mp_tree, Id);
  }
  return c;
}

}  // namespace nurv::base
