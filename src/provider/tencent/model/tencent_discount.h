// A user discount of a Tencent Cloud account, a row of tencent_discounts.
#pragma once

#include "common/record.h"
#include "provider/common/discount_store.h"

namespace nurv::provider::tencent::model {

struct TencentDiscount {
  provider::common::DiscountRow D;
  static void Describe(nurv::common::RecordBuilder<TencentDiscount>& b);
};

}  // namespace nurv::provider::tencent::model
