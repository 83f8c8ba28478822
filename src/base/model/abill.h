// The account bill: what one connected account cost in one period (a month
// or a day), split into groups by one dimension, each group optionally broken
// down into detail rows by further dimension values.
//
// A bill, its groups and their rows form a tree of exclusively owned values.
// After Finish the bill's figures are the sums of its groups' figures and the
// groups are ordered by current invoice, largest first.
//
// Rows are identified across periods, and by the allocation rules that
// compute the same ids independently, by the MD5 of the JSON of their sorted
// dimension values ("dim-" ids), and matched regardless of descriptions by
// the MD5 of their sorted name/value pairs ("dimv-" ids); both byte forms are
// fixed.
//
// Thread safety: none; one task builds and finishes a bill.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/model/amount.h"
#include "base/model/dimension.h"
#include "base/model/exchange.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct Account;

// One value of a group-by dimension: the provider's code and its description.
struct GroupKey {
  std::string Key;
  std::string Desc;
  static void Describe(common::RecordBuilder<GroupKey>& b);
  GroupKey Copy() const { return *this; }
  auto operator<=>(const GroupKey&) const = default;
};

using GroupKeyList = std::vector<GroupKey>;

// Keys and descriptions trimmed of white space, empty keys dropped, one entry
// per key keeping the description of its last occurrence; in order of first
// occurrence.
void DedupeGroupKeys(GroupKeyList& keys);
// By key, equal keys by description; ascending or descending.
void SortByKeyAsc(GroupKeyList& keys);
void SortByKeyDesc(GroupKeyList& keys);

// One dimension value of a detail row.
struct ABillGroupRowDim {
  std::string GroupBy;  // the dimension name
  base::GroupKey GroupKey;
  static void Describe(common::RecordBuilder<ABillGroupRowDim>& b);
};

using ABillGroupRowDimList = std::vector<ABillGroupRowDim>;
using ABillGroupRowDimListSet = std::vector<ABillGroupRowDimList>;

// "dim-" + MD5 of the compact JSON of the dimensions sorted by name.
std::string GetId(const ABillGroupRowDimList& dims);
// "dimv-" + MD5 of the JSON list of the sorted "name\0key" strings.
std::string ValueId(const ABillGroupRowDimList& dims);
// The first dimension of that name, or null.
const ABillGroupRowDim* GetDim(const ABillGroupRowDimList& dims, std::string_view group_by);
// One filter dimension {name, [key]} per dimension value, in order.
std::vector<Dimension> ToDimList(const ABillGroupRowDimList& dims);
// GetId of each list to the list; of equal ids the later one is kept.
std::unordered_map<std::string, const ABillGroupRowDimList*> ByIdMap(const ABillGroupRowDimListSet& set);

// A virtual-tag assignment of a row.
struct VTag {
  std::string Key;
  std::string KeyId;
  std::string Value;
  std::string ValueId;
  static void Describe(common::RecordBuilder<VTag>& b);
};

struct ABillGroupRow {
  std::string Id;  // GetId of Dims once the bill list's GenRowId has run
  ABillGroupRowDimList Dims;
  base::Bill Bill;
  static void Describe(common::RecordBuilder<ABillGroupRow>& b);

  std::string GetId() const { return base::GetId(Dims); }
  // Copied dimensions and figures; the copy's Id is empty.
  ABillGroupRow Copy() const;
};

using ABillGroupRowList = std::vector<ABillGroupRow>;

// Every row copied (ABillGroupRow::Copy), in order.
ABillGroupRowList Copy(const ABillGroupRowList& rows);

// A detail row that carries virtual tags instead of figures.
struct ATagGroupRow {
  std::string Id;
  ABillGroupRowDimList Dims;
  std::vector<VTag> VTagList;
  static void Describe(common::RecordBuilder<ATagGroupRow>& b);

  std::string GetId() const { return base::GetId(Dims); }
  // Copied dimensions only; Id and VTagList empty.
  ATagGroupRow Copy() const;
};

struct ABillGroup {
  base::Bill Bill;
  base::GroupKey GroupKey;
  std::optional<ABillGroupRowList> Rows;  // absent is written as null
  int64_t ResourceCount = 0;
  static void Describe(common::RecordBuilder<ABillGroup>& b);

  // Row id to row (by the stored Id); of equal ids the later one is kept.
  std::unordered_map<std::string, ABillGroupRow*> GroupByMap();
  // The first row whose dimension id (computed afresh) equals id, or null.
  ABillGroupRow* GetRow(std::string_view id);
  // Copied figures (payment estimate made present), key, resource count and
  // rows (their ids emptied).
  ABillGroup Copy() const;
  double DisRate() const;
};

// A group not attached to any bill, with an empty (present) row list.
ABillGroup NewABillGroup(std::string_view key, std::string_view desc, std::string_view granularity,
                         std::string_view ts, std::string_view currency);

using ABillGroupList = std::vector<ABillGroup>;

// Operations on a list of groups (one group key across periods, or the groups
// of one bill).
void SortByTsAsc(ABillGroupList& groups);
void SortByTsDesc(ABillGroupList& groups);
// Decimal sums of the current invoice, current payment and coupon totals,
// rounded to 2 places.
common::Decimal Invoice(const ABillGroupList& groups);
common::Decimal Payment(const ABillGroupList& groups);
common::Decimal Coupon(const ABillGroupList& groups);
// Decimal sum of price minus current invoice, rounded to 2 places.
common::Decimal DisAmountTotal(const ABillGroupList& groups);
// DisRate of the last group; 1 for an empty list.
double DisRateLatest(const ABillGroupList& groups);
const ABillGroup* GetGroup(const ABillGroupList& groups, std::string_view key);
// Trend icons (HTML fragments) of the invoice totals and discount rates.
std::string CalcInvoiceSlopAsIcon(const ABillGroupList& groups);
std::string CalcDisRateSlopAsIcon(const ABillGroupList& groups);
// The icon of a slope: rising invoices are red, a rising discount rate green.
std::string InvoiceSlopeIcon(double slope);
std::string DisRateSlopeIcon(double slope);

struct TagCoverage {
  double PaymentForTag = 0;
  double PaymentTotal = 0;
  int64_t ResourceCountCovered = 0;
  int64_t ResourceCountTotal = 0;
  static void Describe(common::RecordBuilder<TagCoverage>& b);
};

struct ABill {
  std::string Id;    // the account's id
  std::string Name;  // the account's name
  std::string Type;  // the account's provider type
  std::string RbacAccessId;
  base::Bill Bill;
  std::optional<std::vector<RateForCalc>> RateList;  // rates applied, in order
  std::string GroupBy;                               // "total": not split
  ABillGroupList Groups;
  double UserDiscount = 0;
  base::TagCoverage TagCoverage;
  static void Describe(common::RecordBuilder<ABill>& b);

  // Appends a group made with NewBill of this bill's period and currency
  // (rows absent) and returns it; the reference lasts until Groups changes.
  ABillGroup& NewGroup(std::string_view key, std::string_view desc);
  ABillGroup* GetGroup(std::string_view key);
  GroupKeyList GroupKeys() const;
  // Key to group; of equal keys the later group is kept.
  std::unordered_map<std::string, ABillGroup*> GroupByMap();
  // Deep copy of id, name, type, group-by, figures and groups; the access
  // grant, rate list, user discount and tag coverage are not carried over,
  // and row ids are emptied.
  ABill Copy() const;

  // The bill's figures become the sums of its groups' (groups and bill
  // rounded to 6 places), groups sorted by current invoice, largest first,
  // and an absent rate list becomes empty.
  void Finish();
  // Previous-period figures from the bill of the month before (rows matched
  // by dimension id); groups missing here are added with zero current
  // figures. Nothing when null.
  void WithLastMonth(const ABill* last_month);
  // The same at group level only, from the day before.
  void WithYesterday(const ABill* yesterday);
  // Rounds to 2 places and drops groups, and rows, that are zero at 2 places.
  void SkipZero();
  void SortByInvoiceDesc();
  void SortByPaymentDesc();
  // By |current - previous| invoice (|current| without a previous one),
  // largest first; equal amounts by key.
  void SortByAbnormalDesc();
  int64_t ResourceCount() const;
  double DisRate() const;
  std::string DisRateString() const;
  double DisAmount() const;
};

// A new bill of the account: NewBill figures, an empty (present) group list.
ABill NewABill(const Account& account, std::string_view ts, std::string_view granularity,
               std::string_view currency, std::string_view group_by);

// The discount rate of a price and invoice total: 1 (no discount) when the
// price or the invoice is 0 or |invoice| >= |price|, else |invoice / price|
// rounded to 4 places.
double DisRateOf(double price, double invoice);

}  // namespace nurv::base
