#include "provider/tencent/model/tencent_discount.h"

namespace nurv::provider::tencent::model {

void TencentDiscount::Describe(nurv::common::RecordBuilder<TencentDiscount>& b) {
  provider::common::DeclareDiscountRow(b, "tencent_discounts");
}

}  // namespace nurv::provider::tencent::model
