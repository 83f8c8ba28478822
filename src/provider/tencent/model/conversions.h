// Tencent resource rows in the provider-neutral API forms.
#pragma once

#include <vector>

#include "base/contract/charge_item.h"
#include "base/contract/rbill.h"
#include "base/core/req_meta.h"
#include "base/model/account.h"
#include "provider/tencent/model/bill_rows.h"

namespace nurv::provider::tencent::model {

// Per transaction type: invoice and payment (each amount rounded to 4
// places), count; larger invoice first, then larger count, then type.
std::vector<base::OrderByType> ToOrderByType(const TencentBillItemAmountList& amounts);
// Every spec's order lines merged by type, sorted the same way.
std::vector<base::OrderByType> ToOrder(const TencentBillChargeItemList& items);

// The bill of an amount record under a pay mode: each figure rounded to 6
// places into the on-demand or subscription part and the total, then the
// lightweight estimate at `now`.
base::Bill ToBill(const TencentBill& amounts, std::string_view granularity, std::string_view timestamp,
                  std::string_view currency, std::string_view charge_type, const nurv::common::ZonedTime& now);
// A charge item with one element per spec ("spec::chargeType::regionCode"),
// finished (usage sums built).
base::ChargeItem ToChargeItem(const TencentBillChargeItem& item, std::string_view granularity,
                              std::string_view timestamp, std::string_view currency, std::string_view charge_type,
                              std::string_view region_code, std::string_view region_name,
                              const nurv::common::ZonedTime& now);
// The row's charge items, largest current invoice first, then by name.
base::ChargeItemList ToChargeItemList(const TencentResourceBill& row, const nurv::common::ZonedTime& now);

// The tag value that marks a resource as carrying no value of a key; left
// out of resource bills.
inline constexpr std::string_view kUnassignedTagValue = "unassigned@nurv";
// `prev` (the same NRN's previous period, may be null) gets an empty charge
// item for every item it lacks, as the previous figures are looked up.
base::RBill ToRBill(const TencentResourceBill& row, const base::Account& account, TencentResourceBill* prev,
                    const nurv::common::ZonedTime& now);

// One resource bill per row, each with the row before it of the same NRN
// (by timestamp) as its previous period; resources in NRN order. The rows
// are copied first, so the previous-period lookups change nothing of the
// caller's.
base::RBillList ToRBills(const std::vector<TencentResourceBill>& rows, const base::Account& account,
                         const nurv::common::ZonedTime& now);

base::RBillSimple ToRBillSimple(const TencentResourceBill& row, const base::Account& account);

}  // namespace nurv::provider::tencent::model
