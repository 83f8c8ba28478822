// Unit usage: the usage rows of mapped accounts seen from one unit, converted
// into one currency, scaled by the share the unit and its descendants
// receive, and labelled with the unit and the account; beside them the rest
// of each row that no unit receives ("nurv-uncategorized").
//
// Sharing: each add operation converts and scales the given row in place and
// keeps it by reference in the new entry, so each call needs a row of its
// own.
//
// Thread safety: none; a unit usage belongs to the request that builds it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/alloc/mapping_views.h"
#include "base/contract/usage_v2.h"
#include "base/model/account.h"
#include "base/model/exchange.h"

namespace nurv::base {

inline constexpr std::string_view kUncategorized = "nurv-uncategorized";

// One usage row allocated to a unit: the entry's members, then the row's
// members (its own "coverage" hidden by the entry's); nothing of the row when
// it is absent.
struct UBillUsageByGroup {
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;
  std::string AccountId;
  std::string AccountType;
  std::string AccountName;
  UsageByGroupRef UsageByGroup;

  // "<unit id>::<row key>".
  std::string UnitRowKey() const;
  std::string Key() const { return UsageByGroup->Key(); }
  std::string ReadableKey() const { return UsageByGroup->ReadableKey(); }
  std::string ReadableKeySimple() const { return UsageByGroup->ReadableKeySimple(); }
  void ApplyLast(const base::UsageByGroup* last) { UsageByGroup->ApplyLast(last); }
  std::string ToUsageChangeStr(std::string_view bill_type, std::string_view charge_type) const;
};

using UBillUsageByGroupRef = Ref<UBillUsageByGroup>;

struct UBillUsageByGroupList : std::vector<UBillUsageByGroupRef> {
  using std::vector<UBillUsageByGroupRef>::vector;
  std::map<std::string, UBillUsageByGroupList> GroupBy(std::string_view group_by) const;
  base::Bill Bill() const;
  UnitValuePairList UsageByUnit() const;
  UnitValuePairList RunningPeriodByUnit() const;
};

struct UBillUsage {
  std::string Timestamp;
  UBillUsageByGroupList UsageList;
  static void Describe(common::RecordBuilder<UBillUsage>& b);

  void AddABillUsage(const Account& account, const UsageByGroupRef& row, const MonthlyMappingExt& mapping,
                     const UnitTree& unit, const ExchangeSet& set, std::string_view to_currency,
                     std::string_view rbac_access_id);
  void AddABillUsageResourceMapping(const Account& account, const UsageByGroupRef& row,
                                    const MonthlyMappingExt& mapping, const UnitTree& unit, const ExchangeSet& set,
                                    std::string_view to_currency, std::string_view rbac_access_id);
  void WithUncategorized(const Account& account, const UsageByGroupRef& row, const MonthlyMappingExt& mapping,
                         const ExchangeSet& set, std::string_view to_currency, std::string_view rbac_access_id);
  void WithUncategorizedResourceMapping(const Account& account, const UsageByGroupRef& row,
                                        const MonthlyMappingExt& mapping, const ExchangeSet& set,
                                        std::string_view to_currency, std::string_view rbac_access_id);
  void SkipZero();
  std::unordered_map<std::string, UBillUsageByGroupRef> ByGroupM() const;
  void Finish();
  void SortByInvoiceChangeIncreaseOnDemand();
  void SortByInvoiceChangeIncreaseSubscription();
  void SortByPaymentChangeIncreaseOnDemand();
  void SortByPaymentChangeIncreaseSubscription();
};

using UBillUsageRef = Ref<UBillUsage>;

struct UBillUsageList : std::vector<UBillUsageRef> {
  using std::vector<UBillUsageRef>::vector;
  void ApplyPrev();
};

}  // namespace nurv::base

NURV_LIST_CODEC(nurv::base::UBillUsageByGroupList);
NURV_LIST_CODEC(nurv::base::UBillUsageList);

namespace nurv::common {
template <>
struct Codec<base::UBillUsageByGroup> {
  static constexpr std::string_view kName = "object";
  static constexpr std::string_view kSqlType = "jsonb";
  static void Write(JsonWriter& w, const base::UBillUsageByGroup& v);
  static Status Read(JsonIn in, base::UBillUsageByGroup& v);
  static bool Empty(const base::UBillUsageByGroup&) { return false; }
  static void ToSql(const base::UBillUsageByGroup& v, SqlValue& s) { s.text = ToJson(v); }
  static Status FromSql(std::string_view, base::UBillUsageByGroup&) {
    return Fail(Error::Plain("unit usage rows are not stored"));
  }
};
}  // namespace nurv::common
