// The two stored Tencent Cloud bill rows: tencent_group_bill_v2 (one account,
// period, currency and dimension combination) and tencent_resource_bill_v2
// (one billed resource per period), with their tag-bill entries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/model/amount.h"
#include "base/model/bill_base.h"
#include "base/model/budget.h"
#include "base/model/includes.h"
#include "provider/tencent/model/tencent_bill.h"

namespace nurv::provider::tencent::model {

// Resource id -> number of lines (only the keys are read).
using ByRid = std::map<std::string, int64_t>;
// Tag key -> tag value -> resources carrying it.
using ByTag_ByRid = std::map<std::string, std::map<std::string, ByRid>>;

// The tag bill of a group row.
struct TencentTagBill {
  std::string TagKey, TagVal, Granularity, Timestamp, Currency;
  TencentDim Dim;
  TencentBillChargeItemList ChargeItems;
  int64_t ResourceCount = 0;
  static void Describe(nurv::common::RecordBuilder<TencentTagBill>& b);

  // Folds the lines' components into the charge items (no configurations).
  void AddChargeItem(const std::vector<BillDetail>& lines);
  TencentBillChargeItem& GetChargeItem(std::string_view code, std::string_view name);
  // Folds the others' charge items in by name and code; nothing else changes.
  void Merge(const std::vector<const TencentTagBill*>& in);
};

struct TencentGroupBill {
  base::ModelBase Model;
  base::BillBase Base;
  std::string NGN;
  TencentDim Dim;
  TencentBill Bill;
  TencentBillChargeItemList ChargeItems;
  std::vector<TencentTagBill> TagBills;
  std::optional<std::vector<base::Tags>> TagList;
  std::optional<ByRid> ResourceCountByRid;
  std::optional<ByTag_ByRid> ResourceCountByTagAndRid;
  int64_t ResourceCount = 0;

  static void Describe(nurv::common::RecordBuilder<TencentGroupBill>& b);
  static constexpr std::string_view TableName() { return "tencent_group_bill_v2"; }
  // Folds bill-detail lines in: charge items, tag bills, tag list, amounts,
  // resource counts. Call once per row: the tag list and counts are replaced.
  void Add(const std::vector<BillDetail>& lines);
  void AddChargeItem(const std::vector<BillDetail>& lines);
  // Each line into the tag bill of each of its tags.
  void AddTagBill(const std::vector<BillDetail>& lines);
  TencentTagBill& GetTagBill(std::string_view key, std::string_view value);
  // "gbill-" + MD5 of the sixteen key fields; stamps the write.
  void BeforeCreate();

  // Identity and dimensions without id and timestamp; zero amounts, no
  // charge items, tag bills or tag list, empty resource maps.
  TencentGroupBill CopyBase() const;
  TencentBillChargeItem& GetChargeItem(std::string_view code, std::string_view name);
  std::vector<std::string> TagKeys() const;
  // The values of the first tag-list entry of the key.
  std::vector<std::string> TagValues(std::string_view key) const;
  // The tag bills of the key (and value, when given), in order.
  std::vector<const TencentTagBill*> ListTagBills(std::string_view key,
                                                  std::optional<std::string_view> value = std::nullopt) const;
  // The distinct values per key of both lists.
  void MergeTags(const std::vector<base::Tags>& tags);
  // The other row's resource ids (and per-tag ids) added to this row's maps.
  void MergeResourceCount(const TencentGroupBill& other);
  // Adds other rows of the same group: amounts, charge items, tag bills, tag
  // list and resource maps; then the resource counts (of the row and of each
  // tag bill found in the maps) from the merged maps.
  void Merge(const std::vector<const TencentGroupBill*>& others);
};

// The tag-bill entry of a resource row.
struct TencentTagBillResource {
  std::string TagKey, TagVal, Granularity, Timestamp, Currency, ResourceTypeCode, ResourceTypeName;
  TencentDim Dim;
  TencentBillChargeItemList ChargeItems;
  TencentBill Bill;
  std::string ResourceId, NRN, Alias;
  static void Describe(nurv::common::RecordBuilder<TencentTagBillResource>& b);

  // Folds the lines' components into the charge items (no configurations).
  void AddChargeItem(const std::vector<BillDetail>& lines);
  TencentBillChargeItem& GetChargeItem(std::string_view code, std::string_view name);
  // Adds other entries of the same tag: amounts and charge items.
  void Merge(const std::vector<const TencentTagBillResource*>& in);
};

struct TencentResourceBill {
  base::ModelBase Model;
  base::BillBase Base;
  std::string ResourceId, NRN, Alias;
  TencentDim Dim;
  std::string Location, ZoneName, ResourceTypeCode, ResourceTypeName;
  TencentBillChargeItemList ChargeItems;
  std::vector<TencentTagBillResource> TagBills;
  TencentBill Bill;

  static void Describe(nurv::common::RecordBuilder<TencentResourceBill>& b);
  static constexpr std::string_view TableName() { return "tencent_resource_bill_v2"; }
  // Folds bill-detail lines in: charge items (with configurations), tag-bill
  // entries (full amounts to each tag of a line), then the row's amounts.
  void Add(const std::vector<BillDetail>& lines);
  // Charge items with the components' configurations.
  void AddChargeItem(const std::vector<BillDetail>& lines);
  // Each line into the entry of each of its tags: charge items and amounts.
  void AddTagBill(const std::vector<BillDetail>& lines);
  // "rbill-" + MD5 of the key with the nested Dim; stamps the write.
  void BeforeCreate();
  // Copies the row's context into its tag-bill entries.
  void AfterFind();

  // The entry of that tag key and value, appended (with the row's context,
  // no charge items, zero amounts) when missing.
  TencentTagBillResource& GetTagBill(std::string_view key, std::string_view value);
  // Adds other rows of the same resource: amounts, charge items by name and
  // code, tag-bill entries by key and value. Identity and dimensions stay.
  void Merge(const std::vector<const TencentResourceBill*>& others);
  // Absent filter, empty key or no values: true; else the first entry of the
  // key decides; without one, true only when the values hold "unassigned".
  bool HasTag(const std::optional<base::Tags>& filter) const;
  // Identity and dimensions without id, timestamp, charge type, amounts,
  // charge items and tag bills.
  TencentResourceBill CopyBase() const;

  // The charge item of that code and name, appended empty when missing.
  TencentBillChargeItem& GetChargeItem(std::string_view code, std::string_view name);
  // The first charge item of that name, or null.
  const TencentBillChargeItem* HasChargeItem(std::string_view name) const;
  // The value of the first tag-bill entry of the key; empty without one.
  std::string GetTagValue(std::string_view key) const;
  // The NRN text of the row's columns (project name as the extra field).
  std::string GenNRN() const;
};

}  // namespace nurv::provider::tencent::model
