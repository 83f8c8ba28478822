#include "base/contract/discount_api.h"

namespace nurv::base {

void Discount::Describe(common::RecordBuilder<Discount>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Detail, "detail");
}

void Reseller::Describe(common::RecordBuilder<Reseller>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Factor, "factor");
}

void AddDiscountReq::Describe(common::RecordBuilder<AddDiscountReq>& b) {
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Detail, "detail");
}

void UpdateDiscountReq::Describe(common::RecordBuilder<UpdateDiscountReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Detail, "detail");
}

void AddResellerReq::Describe(common::RecordBuilder<AddResellerReq>& b) {
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Factor, "factor");
}

void UpdateResellerReq::Describe(common::RecordBuilder<UpdateResellerReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Duration, "duration");
  NURV_FIELD(b, Factor, "factor");
}

void AddDiscountData::Describe(common::RecordBuilder<AddDiscountData>& b) {
  NURV_FIELD(b, Discount, "discount");
}

void ListDiscountData::Describe(common::RecordBuilder<ListDiscountData>& b) {
  NURV_FIELD(b, DiscountList, "discountList");
}

void ListDiscountTypesData::Describe(common::RecordBuilder<ListDiscountTypesData>& b) {
  NURV_FIELD(b, DiscountTypeList, "discountTypeList");
}

void AddResellerData::Describe(common::RecordBuilder<AddResellerData>& b) {
  NURV_FIELD(b, Reseller, "reseller");
}

void ListResellerData::Describe(common::RecordBuilder<ListResellerData>& b) {
  NURV_FIELD(b, ResellerList, "resellerList");
}

}  // namespace nurv::base
