#include "base/contract/ubill_usage.h"

namespace nurv::base {

void UBillUsage::Describe(common::RecordBuilder<UBillUsage>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, UsageList, "usageList");
}

}  // namespace nurv::base

namespace nurv::common {

namespace {
// The entry's own members, declared once for its JSON form.
struct UBillEntryHead {
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;
  std::string AccountId;
  std::string AccountType;
  std::string AccountName;
  static void Describe(RecordBuilder<UBillEntryHead>& b) {
    NURV_FIELD(b, UnitId, "unitId");
    NURV_FIELD(b, UnitName, "unitName");
    NURV_FIELD(b, Coverage, "coverage");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, AccountType, "accountType");
    NURV_FIELD(b, AccountName, "accountName");
  }
};
}  // namespace

void Codec<base::UBillUsageByGroup>::Write(JsonWriter& w, const base::UBillUsageByGroup& v) {
  UBillEntryHead head{v.UnitId, v.UnitName, v.Coverage, v.AccountId, v.AccountType, v.AccountName};
  w.BeginObject();
  WriteRecordMembers(w, DescOf<UBillEntryHead>(), &head);
  // The row's own coverage is hidden by the entry's.
  if (v.UsageByGroup) WriteRecordMembers(w, DescOf<base::UsageByGroup>(), v.UsageByGroup.get(), "coverage");
  w.EndObject();
}

Status Codec<base::UBillUsageByGroup>::Read(JsonIn in, base::UBillUsageByGroup& v) {
  UBillEntryHead head;
  if (auto st = ReadRecord(in, DescOf<UBillEntryHead>(), &head); !st) return st;
  v.UnitId = head.UnitId;
  v.UnitName = head.UnitName;
  v.Coverage = head.Coverage;
  v.AccountId = head.AccountId;
  v.AccountType = head.AccountType;
  v.AccountName = head.AccountName;
  auto row = std::make_shared<base::UsageByGroup>();
  if (auto st = ReadRecord(in, DescOf<base::UsageByGroup>(), row.get()); !st) return st;
  row->Coverage = 0;
  v.UsageByGroup = std::move(row);
  return Ok();
}

}  // namespace nurv::common
