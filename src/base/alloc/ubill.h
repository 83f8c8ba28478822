// The bill of one unit of a domain's tree for one period (UBill): never
// stored, built on request from the account bills of the period and the
// month's mapping. It holds the unit's allocated total, one child per direct
// sub-unit (the unit's own share first), one share per contributing account
// with the groups and rows it gave, and the allocated amounts again in each
// source currency. Every amount is in the unit bill's currency except the
// by-currency bills, each in its own.
//
// The allocation walks the month's mapping views: a group (or a row) of an
// account bill goes, by each unit mapping's coverage, to the unit or the
// sub-unit below it that the mapping names. Nothing here reports an error:
// input that does not apply is ignored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/alloc/domain.h"
#include "base/model/abill.h"
#include "base/model/amount.h"
#include "base/model/exchange.h"
#include "base/model/overview.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct User;
struct UnitValue;
struct MonthlyMappingExt;
struct AccountMappingExt;

// The child id that receives what the mapping leaves unallocated.
inline constexpr std::string_view kUncategorizedChildId = "nurv-uncategorized";
// Appended to the unit's own child id when the unit bill is finished.
inline constexpr std::string_view kSelfChildSuffix = "@root";

// One resource-mapped account's bill, split by the unit its resource rules
// give each part to (unit id -> the account bill restricted to that part).
using ResourceBillsByUnit = std::map<std::string, std::shared_ptr<const ABill>>;

// One row of an account bill group as allocated to one unit.
struct UBillByAccountGroupRow {
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;
  ABillGroupRowDimList Dims;  // the source row's dimensions
  base::Bill Bill;
  static void Describe(common::RecordBuilder<UBillByAccountGroupRow>& b);
};

// One allocated piece of an account bill group.
struct UBillByAccountGroup {
  base::GroupKey GroupKey;
  std::vector<UBillByAccountGroupRow> Rows;
  base::Bill Bill;
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;  // the fraction allocated; 1 is all
  int64_t ResourceCount = 0;
  static void Describe(common::RecordBuilder<UBillByAccountGroup>& b);

  // Row dimension value id to row; of equal ids the later wins.
  std::unordered_map<std::string, UBillByAccountGroupRow*> ByRowM();
};

// The share of one account in a unit bill or child.
struct UBillByAccount {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string GroupBy;
  std::string RbacAccessId;  // the grant a shared account is read through
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  std::optional<base::MountPoint> MountPoint;  // left out when absent
  bool IsResourceMapping = false;
  base::Bill Bill;
  std::vector<UBillByAccountGroup> Groups;
  static void Describe(common::RecordBuilder<UBillByAccount>& b);

  // Keeps the groups, and in every group the rows, that are not zero at 6
  // places; the share's own bill stays as it is.
  void SkipZero();
  // Group key to group; of equal keys the later wins.
  std::unordered_map<std::string, UBillByAccountGroup*> ByGroupM();
  // Prefixes the groups' and rows' unit ids with the mount point's id and
  // names them after the mounted nodes; nothing once MountPoint is set.
  void MergeMountPoint(const UnitTreeMount& root);
  // Zero previous values for the share, its groups and their rows.
  void ApplyPrevWithZero();
};

// A direct sub-unit of a unit bill, or the unit's own share (the first child).
struct UBillChild {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::string RulesetName;
  std::string RulesetId;
  base::Bill Bill;
  std::optional<base::MountPoint> MountPoint;  // left out when absent
  std::vector<base::Bill> BillByCurrency;
  std::vector<UBillByAccount> BillByAccount;
  static void Describe(common::RecordBuilder<UBillChild>& b);

  // Allocates the account bill to `root` (this child's part of the tree) and
  // the units below it.
  void AddABill(const ABill& a_bill, const MonthlyMappingExt& m_mapping, const UnitTree& root, const ExchangeSet& ex,
                std::string_view rbac_access_id);
  // The entries whose unit is a key of child_uid_m (unit id -> its node).
  void AddABillResourceMapping(const ResourceBillsByUnit& a_bill_by_unit_id,
                               const std::unordered_map<std::string, const UnitTree*>& child_uid_m,
                               const ExchangeSet& ex, const AccountMappingExt& a_mapping);
  // The by-currency bill of `currency`, appended when missing.
  base::Bill& GetBillByCurrency(std::string_view currency);
  // Sorts the by-currency bills and the shares with their groups.
  void Finish();
  std::unordered_map<std::string, UBillByAccount*> ByAccountM();
  UBillByAccount* GetABillById(std::string_view account_id);
  // Relabels the child and its shares for a mounted subtree.
  void MergeMountPoint(const UnitTreeMount& root);
  // Zero previous values for the child, its shares, groups and rows.
  void ApplyPrevWithZero();
};

struct UBill {
  std::string Id;
  std::string ShortName;  // the last segment of the full name
  std::string FullName;
  std::string RulesetName;
  std::string RulesetId;
  std::optional<base::MountPoint> MountPoint;  // written as null when absent
  base::Bill Bill;
  std::vector<RateForCalc> RateList;
  std::vector<base::Bill> BillByCurrency;
  std::vector<UBillByAccount> BillByAccount;
  std::vector<UBillChild> Children;
  // The account bills fed in, in order; not written.
  std::vector<std::shared_ptr<const ABill>> ABillList;
  static void Describe(common::RecordBuilder<UBill>& b);

  // Allocates the account bill (read under the access grant, empty for own
  // accounts) to `root`, the node that built this unit bill, and below it,
  // then passes it on to every child. A bill of another period is ignored.
  void AddABill(std::shared_ptr<const ABill> a_bill, const MonthlyMappingExt& m_mapping, const UnitTree& root,
                const ExchangeSet& ex, std::string_view rbac_access_id);
  // Adds the parts of one resource-mapped account, each to the unit its
  // rules name, and passes them on to the children.
  void AddABillResourceMapping(const ResourceBillsByUnit& a_bill_by_unit_id, const UnitTree& root,
                               const ExchangeSet& ex, const AccountMappingExt& a_mapping);
  base::Bill& GetBillByCurrency(std::string_view currency);
  // Appends the rate unless one of the same pair is there.
  void AddRate(const RateForCalc& rate);
  // Rates of the by-currency bills, child finishing, sorts, and the "@root"
  // suffix on the unit's own child (once).
  void Finish(const User& user, const ExchangeSet& ex_set);

  std::unordered_map<std::string, UBillChild*> ByChildM();
  std::unordered_map<std::string, base::Bill*> ByCurrencyM();
  std::unordered_map<std::string, UBillByAccount*> ByAccountM();
  UBillChild* GetChildById(std::string_view id);
  UBillByAccount* GetABillById(std::string_view account_id);

  // SkipZero of every account share; the children's shares stay.
  void SkipZero();
  // By current payment total, largest first.
  void SortABillListByPaymentDesc();
  void SortUBillListByPaymentDesc();
  // |price - current invoice| at 4 places, 0 when nothing was discounted.
  double DisAmount() const;

  // One period of the assistant's overview; "unit" and "account" fill the
  // group table.
  BillOverviewPeriod ToBillOverviewPeriod(std::string_view group_by) const;

  // Adds (or fills again) the "nurv-uncategorized" child with what the
  // mapping leaves of every group fed in. Its amounts are not part of the
  // unit bill's total.
  void WithUncategorized(std::string_view lang, MonthlyMappingExt& m_mapping, const ExchangeSet& ex_set);
  // The uncategorized child's current payment, and whether there is one.
  std::pair<double, bool> PaymentUncategorized() const;
  // Relabels the bill of a shared unit for the mounted subtree: ids prefixed
  // with the mount point's, the remote ruleset, the mounted names. Nothing
  // once MountPoint is set.
  void MergeMountPoint(const UnitTreeMount& root);
  // This unit bill as a child entry of the mounting unit.
  UBillChild ToUBillChild(const UnitTreeMount& mp_tree) const;
};

// A new unit bill for the tree node: its own child first, then one per
// direct sub-unit. The currency is to_currency, else the user's.
UBill NewUBillFromUnitTree(const User& user, const UnitTree& root, const RulesetExt& rs, std::string_view granularity,
                           std::string_view ts, std::string_view to_currency);
UBillChild NewUBillChildFromUnitTree(const User& user, const UnitTree& root, const RulesetExt& rs,
                                     std::string_view granularity, std::string_view ts, std::string_view to_currency);

using UBillRef = std::shared_ptr<UBill>;
using UBillList = std::vector<UBillRef>;
// One child, or one account's share, across the periods of a series.
using UBillChildList = std::vector<UBillChild*>;
using UBillByAccountList = std::vector<UBillByAccount*>;

// By timestamp text, newest first / oldest first.
void SortByTimestampDesc(UBillList& list);
void SortByTimestampAsc(UBillList& list);

// Exact sums of the price, current invoice, coupon and current payment totals.
common::Decimal Price(const UBillList& list);
common::Decimal Invoice(const UBillList& list);
common::Decimal Coupon(const UBillList& list);
common::Decimal Payment(const UBillList& list);
common::Decimal Invoice(const UBillChildList& list);
common::Decimal Invoice(const UBillByAccountList& list);
// Mean current payment of the periods not skipped, at 6 places; 0 for none.
double PaymentAvg(const UBillList& list, const std::vector<std::string>& ts_to_skip);
double InvoiceSlope(const UBillList& list);
double DisAmount(const UBillList& list);
void SkipZero(const UBillList& list);
// Child id -> the child in every period, oldest first.
std::map<std::string, UBillChildList> GroupByChild(const UBillList& list);
// As GroupByChild, in list order.
std::map<std::string, UBillChildList> MapByChildren(const UBillList& list);
std::map<std::string, UBillByAccountList> GroupByAccount(const UBillList& list);
UBill* GetByTimestamp(const UBillList& list, std::string_view ts);
std::string CalcInvoiceSlopAsIcon(const UBillChildList& list);
std::string CalcInvoiceSlopAsIcon(const UBillByAccountList& list);
// Accounts ("name(type)") and children (by full name) ranked by summed
// current payment, largest first.
std::vector<UnitValue> AsABillListSortByPaymentDesc(const UBillList& list, std::string_view lang);
std::vector<UnitValue> AsUBillListSortByPaymentDesc(const UBillList& list, std::string_view lang,
                                                    bool skip_uncategorized);
// Sorts newest first and gives every period the next older one's values as
// its previous values.
void ApplyPrev(UBillList& list);
BillOverview ToBillOverview(const UBillList& list, std::string_view group_by, bool is_domain);

}  // namespace nurv::base
