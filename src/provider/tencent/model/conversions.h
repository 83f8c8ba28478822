// Tencent resource rows in the provider-neutral API forms.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/contract/charge_item.h"
#include "base/contract/rbill.h"
#include "base/contract/usage_v2.h"
#include "base/core/req_meta.h"
#include "base/model/account.h"
#include "provider/tencent/model/bill_rows.h"

namespace nurv::provider::tencent::model {

// Per transaction type: invoice and payment (each amount rounded to 4
// places), count; larger invoice first, then larger count, then type.
std::vector<base::OrderByType> ToOrderByType(const TencentBillItemAmountList& amounts);
// Every configuration entry's order lines merged by type, sorted the same way.
std::vector<base::OrderByType> ToOrder(const TencentBillChargeItemList& items);

// Every configuration entry's order lines of several charge-item lists merged by type,
// sorted as ToOrderByType.
std::vector<base::OrderByType> ToOrder(const std::vector<const TencentBillChargeItemList*>& lists);

// What the bill and elements of a charge item are made with: the period,
// currency, charge type and region of the row (or tag bill) holding it.
// Group rows name an element by the configuration entry's detail when its name is empty.
struct ItemContext {
  std::string_view granularity, timestamp, currency, charge_type, region_code, region_name;
  bool detail_for_empty_spec = false;
};
template <class R>
ItemContext ContextOf(const R& r, bool detail_for_empty_spec = false) {
  if constexpr (requires { r.Base; }) {
    return {r.Base.Granularity, r.Base.Timestamp, r.Base.Currency, r.Dim.ChargeType, r.Dim.RegionCode,
            r.Dim.RegionName,   detail_for_empty_spec};
  } else {
    return {r.Granularity, r.Timestamp, r.Currency, r.Dim.ChargeType, r.Dim.RegionCode, r.Dim.RegionName,
            detail_for_empty_spec};
  }
}

// The bill of an amount record under a pay mode: each figure rounded to 6
// places into the on-demand or subscription part and the total, then the
// lightweight estimate at `now`.
base::Bill ToBill(const TencentBill& amounts, std::string_view granularity, std::string_view timestamp,
                  std::string_view currency, std::string_view charge_type, const nurv::common::ZonedTime& now);
// A charge item with one element per spec ("spec::chargeType::regionCode"),
// finished (usage sums built).
base::ChargeItem ToChargeItem(const TencentBillChargeItem& item, const ItemContext& ctx,
                              const nurv::common::ZonedTime& now);

// Charge items of several rows gathered by name: the first of a name keeps
// its code and takes the later ones merged in (bills added, elements by
// key); finished at the end, in order of first appearance.
class ChargeItemsByName {
 public:
  void Add(const TencentBillChargeItemList& items, const ItemContext& ctx, const nurv::common::ZonedTime& now);
  base::ChargeItemList Finish();

 private:
  base::ChargeItemList items_;
  std::map<std::string, base::ChargeItemRef> by_name_;
};

// The unit lists of all specs of an item, each summed per unit.
struct ItemUnits {
  base::UnitValuePairList usage, price, running_period;
};
ItemUnits UnitsOf(const TencentBillChargeItem& item);

// One detail usage entry of a charge item: bill, unit lists, order lines
// (none when `lean`), the row's dimension list and its id, resource count.
struct UsageEntryOf {
  const base::GroupKey& group_key;
  const TencentDim& dim;
  std::string_view resource_type_code, resource_type_name;
  const base::ABillGroupRowDimList& dims;
  int64_t resource_count = 0;
};
base::UsageByGroup ToUsageByGroup(const TencentBillChargeItem& item, const ItemContext& ctx, const UsageEntryOf& of,
                                  bool lean, const nurv::common::ZonedTime& now);
// The resource-bill forms of a resource row and of one of its tag-bill
// entries; an entry answers with its own context, amounts from its charge
// items and its one tag (a seventh dimension in summaries).

// The charge items, largest current invoice first, then by name.
base::ChargeItemList ToChargeItemList(const TencentResourceBill& row, const nurv::common::ZonedTime& now);
base::ChargeItemList ToChargeItemList(const TencentTagBillResource& entry, const nurv::common::ZonedTime& now);

// The tag value that marks a resource as carrying no value of a key; left
// out of a row's resource bill.
inline constexpr std::string_view kUnassignedTagValue = "unassigned@nurv";

// `prev` (the same NRN's previous period, may be null) gets an empty charge
// item for every item it lacks, as the previous figures are looked up. The
// resource bill sets only the previous totals; the summary whole previous
// amounts.
base::RBill ToRBill(const TencentResourceBill& row, const base::Account& account, TencentResourceBill* prev,
                    const nurv::common::ZonedTime& now);
base::RBill ToRBill(const TencentTagBillResource& entry, const base::Account& account, TencentTagBillResource* prev,
                    const nurv::common::ZonedTime& now);
base::RBillSummary ToRBillSummary(const TencentResourceBill& row, const base::Account& account,
                                  TencentResourceBill* prev, const nurv::common::ZonedTime& now);
base::RBillSummary ToRBillSummary(const TencentTagBillResource& entry, const base::Account& account,
                                  TencentTagBillResource* prev, const nurv::common::ZonedTime& now);
base::RBillSimple ToRBillSimple(const TencentResourceBill& row, const base::Account& account);
base::RBillSimple ToRBillSimple(const TencentTagBillResource& entry, const base::Account& account);

// One form per row or entry, in list order; summaries with the previous
// period of their NRN from `prev` (which may gain empty charge items).
std::vector<base::RBillSimple> ToRBillSimples(const std::vector<const TencentResourceBill*>& rows,
                                              const base::Account& account);
std::vector<base::RBillSimple> ToRBillSimples(const std::vector<const TencentTagBillResource*>& entries,
                                              const base::Account& account);
std::vector<base::RBillSummary> ToRBillSummaries(const std::vector<const TencentResourceBill*>& rows,
                                                 const base::Account& account,
                                                 std::map<std::string, TencentResourceBill>& prev,
                                                 const nurv::common::ZonedTime& now);
std::vector<base::RBillSummary> ToRBillSummaries(const std::vector<const TencentTagBillResource*>& entries,
                                                 const base::Account& account,
                                                 std::map<std::string, TencentTagBillResource>& prev,
                                                 const nurv::common::ZonedTime& now);

// One resource bill per row, each with the row before it of the same NRN
// (by timestamp) as its previous period; resources in NRN order. The rows
// are copied first, so the previous-period lookups change nothing of the
// caller's.
base::RBillList ToRBills(const std::vector<TencentResourceBill>& rows, const base::Account& account,
                         const nurv::common::ZonedTime& now);

}  // namespace nurv::provider::tencent::model
