#include "base/contract/charge_item.h"

namespace nurv::base {

void ResourceCountPair::Describe(common::RecordBuilder<ResourceCountPair>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev");
}

void ChargeItemElement::Describe(common::RecordBuilder<ChargeItemElement>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
  NURV_FIELD(b, RunningPeriodByUnit, "runningPeriodByUnit");
}

void ChargeItemSlim::Describe(common::RecordBuilder<ChargeItemSlim>& b) {
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, DiscountRate, "discountRate");
  NURV_FIELD(b, InvoiceAnomaly, "invoiceAnomaly");
  NURV_FIELD(b, UsageList, "usageList");
}

void ChargeItem::Describe(common::RecordBuilder<ChargeItem>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageSum, "usageSum");
  NURV_FIELD(b, Elements, "elements");
}

}  // namespace nurv::base
