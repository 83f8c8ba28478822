// The provider traits of Tencent Cloud's group-bill rows and the list and
// row operations the framework derives from them.
#pragma once

#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "provider/common/bill_list.h"
#include "provider/tencent/model/bill_rows.h"
#include "provider/tencent/model/conversions.h"

namespace nurv::provider::tencent::model {

// The six group-by words of any row holding a TencentDim `Dim`, in the
// order of the row's dimension list.
template <class R>
std::span<const common::DimColumn<R>> TencentDims() {
  static const common::DimColumn<R> dims[] = {
      {"service", "service_name", "service_code", "serviceName", [](const R& r) { return r.Dim.ServiceName; },
       [](const R& r) { return r.Dim.ServiceCode; }},
      {"region", "region_name", "region_code", "regionName", [](const R& r) { return r.Dim.RegionName; },
       [](const R& r) { return r.Dim.RegionCode; }},
      {"project", "project_name", "", "projectName", [](const R& r) { return r.Dim.ProjectName; },
       [](const R&) { return std::string(); }},
      {"operator", "operator_id", "operator_name", "operatorId", [](const R& r) { return r.Dim.OperatorId; },
       [](const R& r) { return r.Dim.OperatorName; }},
      {"owner", "owner_id", "owner_name", "ownerId", [](const R& r) { return r.Dim.OwnerId; },
       [](const R& r) { return r.Dim.OwnerName; }},
      {"chargeType", "charge_type", "", "chargeType", [](const R& r) { return r.Dim.ChargeType; },
       [](const R&) { return std::string(); }},
  };
  return dims;
}

// The amounts of a row; a group tag bill has them in its charge items.
inline const TencentBill& BillOf(const TencentGroupBill& r) { return r.Bill; }
inline const TencentBill& BillOf(const TencentResourceBill& r) { return r.Bill; }
inline TencentBill BillOf(const TencentTagBill& r) { return Sum(r.ChargeItems); }
// A resource row's tag-bill entry answers from its charge items too; its
// stored amounts only give the on-demand part of its estimate.
inline TencentBill BillOf(const TencentTagBillResource& r) { return Sum(r.ChargeItems); }

// What the Tencent rows share: tables, dimensions, amounts and their figures.
template <class R>
struct TencentRowTraits {
  using Row = R;
  static constexpr std::string_view kGroupTable = "tencent_group_bill_v2";
  static constexpr std::string_view kResourceTable = "tencent_resource_bill_v2";
  static std::span<const common::DimColumn<Row>> Dims() { return TencentDims<Row>(); }
  static std::span<const std::string_view> AmountColumns() {
    static constexpr std::string_view cols[] = {"original_cost",  "real_cost",           "voucher_pay_amount",
                                                "cash_pay_amount", "incentive_pay_amount", "on_demand_amount"};
    return cols;
  }
  static common::Figures FiguresOf(const Row& r) {
    const auto& b = BillOf(r);
    return common::Figures{b.Price(), b.Discount(), b.Invoice(), b.Coupon(), b.Payment(), b.Arrears()};
  }
  static bool IsOnDemand(const Row& r) { return model::IsOnDemand(r.Dim.ChargeType); }
  // "CNY" for accounts located in china, "USD" otherwise.
  static std::string_view CurrencyFor(std::string_view location) { return location == "china" ? "CNY" : "USD"; }

  // Group rows name an element by the configuration entry's detail when its name is empty.
  static constexpr bool kDetailForEmptySpec = std::is_same_v<R, TencentGroupBill>;
  static base::ChargeItemList ToChargeItemList(const common::RowRefs<TencentRowTraits>& rows,
                                               const nurv::common::ZonedTime& now) {
    ChargeItemsByName by_name;
    for (const auto* r : rows) by_name.Add(r->ChargeItems, ContextOf(*r, kDetailForEmptySpec), now);
    return by_name.Finish();
  }
  static std::vector<base::OrderByType> ToOrder(const common::RowRefs<TencentRowTraits>& rows) {
    std::vector<const TencentBillChargeItemList*> lists;
    for (const auto* r : rows) lists.push_back(&r->ChargeItems);
    return model::ToOrder(lists);
  }
};

// The usage detail entries of a row: one per charge item.
template <class Traits>
std::vector<base::UsageByGroup> TencentUsageGroups(const typename Traits::Row& r, const base::GroupKey& gk, bool lean,
                                                   const nurv::common::ZonedTime& now) {
  const auto dims = common::RowDims<Traits>(r);
  std::string_view type_code, type_name;
  if constexpr (requires { r.ResourceTypeCode; }) {
    type_code = r.ResourceTypeCode;
    type_name = r.ResourceTypeName;
  }
  const UsageEntryOf of{gk, r.Dim, type_code, type_name, dims, Traits::ResourceCountOf(r)};
  const auto ctx = ContextOf(r, Traits::kDetailForEmptySpec);
  std::vector<base::UsageByGroup> out;
  for (const auto& item : r.ChargeItems) out.push_back(ToUsageByGroup(item, ctx, of, lean, now));
  return out;
}

struct TencentGroupBillTraits : TencentRowTraits<TencentGroupBill> {
  static int64_t ResourceCountOf(const Row& r) { return r.ResourceCount; }
  // Group rows list their keys by tag: the value of the first tag bill.
  static std::optional<std::string> TagValueOf(const Row& r, std::string_view key) {
    for (const auto& t : r.TagBills) {
      if (t.TagKey == key) return t.TagVal;
    }
    return std::nullopt;
  }
  static std::vector<base::Tags> TagListOf(const Row& r) { return r.TagList.value_or(std::vector<base::Tags>{}); }
  static std::vector<base::UsageByGroup> UsageGroups(const Row& r, const base::GroupKey& gk, bool lean,
                                                     const nurv::common::ZonedTime& now) {
    return TencentUsageGroups<TencentGroupBillTraits>(r, gk, lean, now);
  }
};

struct TencentResourceBillTraits : TencentRowTraits<TencentResourceBill> {
  // A service of the first usage view takes its first row's code.
  static constexpr bool kUsageServiceCodeOfFirstRow = true;
  static int64_t ResourceCountOf(const Row&) { return 1; }
  static std::vector<base::UsageByGroup> UsageGroups(const Row& r, const base::GroupKey& gk, bool lean,
                                                     const nurv::common::ZonedTime& now) {
    return TencentUsageGroups<TencentResourceBillTraits>(r, gk, lean, now);
  }
  static std::vector<base::Tags> TagListOf(const Row& r);
  static void Merge(Row& into, const common::RowRefs<TencentResourceBillTraits>& others) { into.Merge(others); }
  static Row CopyBase(const Row& r) { return r.CopyBase(); }
  // A row of no resource: "unknown" dimensions (but the charge type) for a
  // month, empty ones for a day.
  static Row NewRow(const base::Account& account, std::string_view granularity, std::string_view currency,
                    bool monthly);
};

using ResourceRefs = common::RowRefs<TencentResourceBillTraits>;

// The tag-bill entries of resource rows: one resource, one tag each.
struct TencentTagBillResourceTraits : TencentRowTraits<TencentTagBillResource> {
  static int64_t ResourceCountOf(const Row&) { return 1; }
  static std::vector<base::Tags> TagListOf(const Row& r) {
    return {base::Tags{r.TagKey, std::vector<std::string>{r.TagVal}}};
  }
  static std::pair<std::string, std::string> TagOf(const Row& r) { return {r.TagKey, r.TagVal}; }
};
// An entry's estimate: for a monthly on-demand entry of the current month,
// its invoice less its stored on-demand amount plus that amount's run rate
// (6 places); its invoice otherwise.
Decimal Est(const TencentTagBillResource& t, const nurv::common::ZonedTime& now);

// Tag bills of group rows: amounts from their charge items; split sums of
// an empty list are in "XXX" (no currency).
struct TencentTagBillTraits : TencentRowTraits<TencentTagBill> {
  static constexpr std::string_view kNoCurrency = "XXX";
  static int64_t ResourceCountOf(const Row& r) { return r.ResourceCount; }
  static std::vector<base::Tags> TagListOf(const Row& r) {
    return {base::Tags{r.TagKey, std::vector<std::string>{r.TagVal}}};
  }
  static std::pair<std::string, std::string> TagOf(const Row& r) { return {r.TagKey, r.TagVal}; }
  static std::vector<base::UsageByGroup> UsageGroups(const Row& r, const base::GroupKey& gk, bool lean,
                                                     const nurv::common::ZonedTime& now) {
    return TencentUsageGroups<TencentTagBillTraits>(r, gk, lean, now);
  }
};
using TagRefs = common::RowRefs<TencentTagBillTraits>;

// The charge items' month-end estimates: an on-demand spec projects its
// on-demand part by the run rate (6 places), any other gives its invoice.
Decimal ChargeItemsEst(const TencentBillChargeItemList& items, const nurv::common::ZonedTime& now);
// A resource row's: the charge items' estimates for a monthly row of the
// current month, RealCost otherwise.
Decimal Est(const TencentResourceBill& r, const nurv::common::ZonedTime& now);
// Month-end estimate of a tag bill: for the current month's timestamp (any
// granularity) the charge items' estimates, else its invoice.
Decimal Est(const TencentTagBill& t, const nurv::common::ZonedTime& now);
base::Amount EstAsAmount(const TencentTagBill& t, const nurv::common::ZonedTime& now);
// The tag bills of a key by value, in list order.
std::map<std::string, TagRefs> Group(const TagRefs& rows, std::string_view tag_key);
int64_t RCount(const TagRefs& rows);
// Account bills of tag bills answer tag requests only: none unless the
// request filters by a tag or groups by "tag::k".
base::ABillList ToABills(const TagRefs& rows, const base::Account& account, std::string_view group_by,
                         bool has_tag_filter, bool skip_rows, const nurv::common::ZonedTime& now);
// The first row's currency; "CNY" for an empty list.
std::string GetCurrency(const ResourceRefs& rows);

using GroupRefs = common::RowRefs<TencentGroupBillTraits>;

// List estimates: the rows' estimates summed exactly, and as amounts added
// row by row (the last row's currency; "CNY" or "XXX" for an empty list).
Decimal Est(const GroupRefs& rows, const nurv::common::ZonedTime& now);
base::Amount EstAsAmount(const GroupRefs& rows, const nurv::common::ZonedTime& now);
Decimal Est(const TagRefs& rows, const nurv::common::ZonedTime& now);
base::Amount EstAsAmount(const TagRefs& rows, const nurv::common::ZonedTime& now);

// The tag bills of a key across group rows, under "k=v" with the key {v,
// "k=v"}, in row and tag-bill order.
struct GroupedTagBills {
  std::map<std::string, TagRefs> rows;
  std::map<std::string, base::GroupKey> keys;
};
GroupedTagBills GroupTagBills(const GroupRefs& rows, std::string_view tag_key);
// The resource ids recorded under every value of the key (rows without the
// map add 0).
int64_t RCountByTagKey(const GroupRefs& rows, std::string_view tag_key);
// The rows' tag bills of the key (and value), concatenated in row order.
TagRefs ListTagBills(const GroupRefs& rows, std::string_view tag_key,
                     std::optional<std::string_view> tag_value = std::nullopt);

// The figures of one group row (exact) and as amounts (6 places).
common::Figures Figures(const TencentGroupBill& r);
Decimal Est(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::Amount AsAmount(const TencentGroupBill& r, common::Figure f);
base::Amount EstAsAmount(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::Bill ToBill(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::ABillGroupRow ToABillGroupRow(const TencentGroupBill& r, const nurv::common::ZonedTime& now);

}  // namespace nurv::provider::tencent::model
