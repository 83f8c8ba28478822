// Tencent resource rows in the provider-neutral API forms.
#pragma once

#include <vector>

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

base::RBillSimple ToRBillSimple(const TencentResourceBill& row, const base::Account& account);

}  // namespace nurv::provider::tencent::model
