#include "base/model/bill_base.h"

namespace nurv::base {

void BillBase::Describe(common::RecordBuilder<BillBase>& b) {
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Category, "category").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountType, "accountType").Index();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Granularity, "granularity").Index();
  NURV_FIELD(b, Version, "version").Index();
  NURV_FIELD(b, Timestamp, "timestamp").Index();
  NURV_FIELD(b, Currency, "currency").Index();
}

}  // namespace nurv::base
