// A resource-bill table as the registered providers keep one, for tests:
// the columns every registered table has, with Azure's amount columns
// (payment cost+credit, invoice cost).
#pragma once

#include <string>
#include <vector>

#include "base/contract/charge_item.h"
#include "common/record.h"

namespace nurv::rbill::testing {

struct TagBill {
  std::string TagKey;
  std::string TagVal;
  static void Describe(common::RecordBuilder<TagBill>& b) {
    NURV_FIELD(b, TagKey, "tagKey");
    NURV_FIELD(b, TagVal, "tagVal");
  }
};

struct AzureRBillRow {
  std::string Id;
  std::string UserId;
  std::string AccountId;
  std::string Granularity;
  std::string Timestamp;
  std::string Currency;
  std::string NRN;
  std::string Service;
  std::vector<TagBill> TagBills;
  base::ChargeItemList ChargeItems;
  double Cost = 0;
  double Credit = 0;
  static void Describe(common::RecordBuilder<AzureRBillRow>& b) {
    b.Table("azure_resource_bill_v2");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, UserId, "userId");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, Granularity, "granularity");
    NURV_FIELD(b, Timestamp, "timestamp");
    NURV_FIELD(b, Currency, "currency");
    NURV_FIELD(b, NRN, "nrn").Column("nrn").Index();
    NURV_FIELD(b, Service, "service");
    NURV_FIELD(b, TagBills, "tagBills").Type("jsonb");
    NURV_FIELD(b, ChargeItems, "chargeItems").Type("jsonb");
    NURV_FIELD(b, Cost, "cost");
    NURV_FIELD(b, Credit, "credit");
  }
};

// The same table with an index of a wanted name but another definition.
struct AzureRBillRowWrongIndex : AzureRBillRow {
  static void Describe(common::RecordBuilder<AzureRBillRowWrongIndex>& b) {
    b.Table("azure_resource_bill_v2");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, UserId, "userId");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, Timestamp, "timestamp");
    b.Index("idx_azure_rbill_daily_presence_v1", {"account_id", "user_id", "timestamp"}, false,
            "granularity='daily'");
  }
};

}  // namespace nurv::rbill::testing
