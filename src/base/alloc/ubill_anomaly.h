// The anomaly verdicts of unit bills: the unit total over the periods, each
// direct sub-unit (child) and each contributing account's share, each with
// the four verdicts of every period, and the summary that heads them.
//
// Plain values owned by whoever built them. Conversions copy what the source
// holds, so a converted record never changes its source.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/ubill.h"
#include "base/model/anomaly_results.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

// One period of a unit bill with its verdicts.
struct UBillAnomaly {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::string RulesetId;
  std::string RulesetName;
  std::string GroupBy;
  std::string RbacAccessId;
  base::Bill Bill;
  base::Anomaly Anomaly;
  std::vector<UBillChild> ByChild;  // working data of the detectors; not written
  std::vector<UBillByAccount> ByAccount;
  static void Describe(common::RecordBuilder<UBillAnomaly>& b);
  bool HasAnomaly(std::string_view bill_type) const { return Anomaly.HasAnomaly(bill_type); }
  std::vector<std::string> GetAnomalyChargeType(std::string_view bill_type) const {
    return Anomaly.GetAnomalyChargeType(bill_type);
  }
};
using UBillAnomalyList = std::vector<UBillAnomaly>;

// One period of one child unit.
struct UBillChildAnomalyE {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  base::Bill Bill;
  base::Anomaly Anomaly;
  std::vector<UBillByAccount> ByAccount;
  static void Describe(common::RecordBuilder<UBillChildAnomalyE>& b);
  bool HasAnomaly(std::string_view bill_type) const { return Anomaly.HasAnomaly(bill_type); }
};
using UBillChildAnomalyEList = std::vector<UBillChildAnomalyE>;

struct UBillAnomalySummary {
  std::string DomainId;
  std::string DomainName;
  std::string UnitId;
  std::string UnitName;
  std::string Granularity;
  common::TimePeriod TimePeriod;
  std::string Currency;
  AnomalySummaryOnDemand OnDemand;
  AnomalySummarySubscription Subscription;
  static void Describe(common::RecordBuilder<UBillAnomalySummary>& b);
};

// One child unit over the periods.
struct UBillChildAnomaly {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::optional<UBillAnomalySummary> Summary;
  UBillChildAnomalyEList Anomalies;
  static void Describe(common::RecordBuilder<UBillChildAnomaly>& b);
  bool HasAnomaly(std::string_view bill_type) const;
};
using UBillChildAnomalyList = std::vector<UBillChildAnomaly>;

// One period of one account's share in the unit.
struct UBillByAccountAnomalyE {
  std::string AccountId;
  std::string AccountType;
  std::string AccountName;
  std::string GroupBy;
  base::Bill Bill;
  base::Anomaly Anomaly;
  std::vector<UBillByAccountGroup> Groups;
  static void Describe(common::RecordBuilder<UBillByAccountAnomalyE>& b);
  bool HasAnomaly(std::string_view bill_type) const { return Anomaly.HasAnomaly(bill_type); }
};

// One account's share over the periods.
struct UBillByAccountAnomaly {
  std::string AccountId;
  std::string AccountType;
  std::string AccountName;
  std::string GroupBy;
  std::optional<UBillAnomalySummary> Summary;
  std::vector<UBillByAccountAnomalyE> Anomalies;
  static void Describe(common::RecordBuilder<UBillByAccountAnomaly>& b);
  bool HasAnomaly(std::string_view bill_type) const;
};
using UBillByAccountAnomalyList = std::vector<UBillByAccountAnomaly>;

// First matches; nullptr when none.
const UBillAnomaly* GetByTimestamp(const UBillAnomalyList& list, std::string_view ts);
const UBillChildAnomaly* GetByUnitId(const UBillChildAnomalyList& list, std::string_view id);
const UBillByAccountAnomaly* GetByAccountId(const UBillByAccountAnomalyList& list, std::string_view id);

// The five figures of every verdict to 6 places; the bill figures stay.
void Round(UBillAnomalyList& list);
void Round(UBillChildAnomalyList& list);
void Round(UBillByAccountAnomalyList& list);

// One unit-bill record per child period: the child's id and names, the given
// grant, group-by and ruleset, the period's figures, verdicts and account
// shares; no children.
UBillAnomalyList ToUBillAnomalyList(const UBillChildAnomalyEList& list, std::string_view rbac_access_id,
                                    std::string_view group_by, std::string_view ruleset_id,
                                    std::string_view ruleset_name);

}  // namespace nurv::base
