// The verdicts of cost anomaly detection and the records that carry them:
// the expected range of one period (BillRange), the four verdicts of one bill
// (Anomaly: payment and invoice, each on-demand and subscription), the
// account-bill and group records over the periods, and the root-cause
// contributors with their text form for messages.
//
// Plain values owned by whoever built them. Conversions copy what the
// source holds, so a converted record never changes its source.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/money_text.h"
#include "base/model/abill.h"
#include "base/model/account.h"
#include "base/model/amount.h"
#include "base/model/anomaly_records.h"
#include "base/model/exchange.h"
#include "common/record.h"

namespace nurv::base {

struct BillRange {
  double Upper = 0;
  double Lower = 0;
  double Expected = 0;
  double Curr = 0;
  double Prev = 0;
  bool IsAnomaly = false;
  bool Skipped = false;  // outside the range but filtered, or not judged
  std::vector<std::string> TopUsage;
  static void Describe(common::RecordBuilder<BillRange>& b);

  // How far Curr lies outside [Lower, Upper]; 0 inside.
  double AnomalyAmount() const;
  void Round();
};

struct AnomalyRange {
  BillRange Range;
  static void Describe(common::RecordBuilder<AnomalyRange>& b);
};

struct AnomalyChargeTypes {
  AnomalyRange OnDemand;
  AnomalyRange Subscription;
  static void Describe(common::RecordBuilder<AnomalyChargeTypes>& b);
};

struct Anomaly {
  AnomalyChargeTypes Payment;
  AnomalyChargeTypes Invoice;
  static void Describe(common::RecordBuilder<Anomaly>& b);

  // "invoice" selects the invoice verdicts, anything else the payment ones.
  const AnomalyChargeTypes& Of(std::string_view bill_type) const;
  bool HasAnomaly(std::string_view bill_type) const;
  // "onDemand" and/or "Subscription", for the verdicts that are anomalies.
  std::vector<std::string> GetAnomalyChargeType(std::string_view bill_type) const;
  // The five figures of the four verdicts to 6 places.
  void Round();
};

struct ABillAnomaly {
  std::string Id;
  std::string Name;
  std::string Type;
  std::string RbacAccessId;
  base::Bill Bill;  // its noData is the record's own flag
  base::Anomaly Anomaly;
  std::vector<RateForCalc> RateList;
  std::string GroupBy;
  double UserDiscount = 0;
  static void Describe(common::RecordBuilder<ABillAnomaly>& b);
  bool HasAnomaly(std::string_view bill_type) const { return Anomaly.HasAnomaly(bill_type); }
  std::vector<std::string> GetAnomalyChargeType(std::string_view bill_type) const {
    return Anomaly.GetAnomalyChargeType(bill_type);
  }
};
using ABillAnomalyList = std::vector<ABillAnomaly>;

struct ABillGroupAnomalyE {
  base::GroupKey GroupKey;
  base::Bill Bill;
  base::Anomaly Anomaly;
  int64_t ResourceCount = 0;
  static void Describe(common::RecordBuilder<ABillGroupAnomalyE>& b);
  bool HasAnomaly(std::string_view bill_type) const { return Anomaly.HasAnomaly(bill_type); }
  std::vector<std::string> GetAnomalyChargeType(std::string_view bill_type) const {
    return Anomaly.GetAnomalyChargeType(bill_type);
  }
};
using ABillGroupAnomalyEList = std::vector<ABillGroupAnomalyE>;

struct AnomalySummaryOnDemand {
  int64_t AnomalyCountPayment = 0;
  int64_t AnomalyCountInvoice = 0;
  std::optional<ParamsOnDemand> AlgoParams;
  static void Describe(common::RecordBuilder<AnomalySummaryOnDemand>& b);
};
struct AnomalySummarySubscription {
  int64_t AnomalyCountPayment = 0;
  int64_t AnomalyCountInvoice = 0;
  std::optional<ParamsSubscription> AlgoParams;
  static void Describe(common::RecordBuilder<AnomalySummarySubscription>& b);
};

struct ABillAnomalySummary {
  std::string Currency;
  std::string GroupBy;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  AnomalySummaryOnDemand OnDemand;
  AnomalySummarySubscription Subscription;
  static void Describe(common::RecordBuilder<ABillAnomalySummary>& b);
};

struct ABillGroupAnomaly {
  base::GroupKey GroupKey;
  std::optional<ABillAnomalySummary> Summary;
  ABillGroupAnomalyEList Anomalies;
  static void Describe(common::RecordBuilder<ABillGroupAnomaly>& b);
  bool HasAnomaly(std::string_view bill_type) const;
};
using ABillGroupAnomalyList = std::vector<ABillGroupAnomaly>;

const ABillAnomaly* GetByTimestamp(const ABillAnomalyList& list, std::string_view ts);
const ABillGroupAnomaly* GetByGroupKey(const ABillGroupAnomalyList& list, std::string_view key);
void Round(ABillAnomalyList& list);
void Round(ABillGroupAnomalyList& list);
// One account-bill record per group period: the account's id, name and
// type, the given grant and group-by, the period's figures and verdicts.
ABillAnomalyList ToABillAnomalyList(const ABillGroupAnomalyEList& list, const Account& account,
                                    std::string_view rbac_access_id, std::string_view group_by);

// ---- root-cause contributors ----
struct ContributorAccount {
  std::string Id;
  std::string Name;
  std::string Type;
  static void Describe(common::RecordBuilder<ContributorAccount>& b);
};

struct ContributorFormat {
  std::string Name;
  std::string Curr;
  std::string Prev;
  std::string AnomalyAmount;
  double AnomalyPct = 0;
  double ContributionPct = 0;
  std::string UsageCurr;
  std::string UsagePrev;
  std::string UsageAnomaly;
  std::string UsageUnit;
  std::vector<ContributorFormat> ChargeItemList;
  std::optional<ContributorAccount> Account;
  std::string ChargeItem;
  std::string Service;
  std::vector<ContributorFormat> AccountList;
  static void Describe(common::RecordBuilder<ContributorFormat>& b);
};

struct ContributorChargeItem {
  std::string Name;
  double Curr = 0;
  double Prev = 0;
  double AnomalyAmount = 0;
  double AnomalyPct = 0;
  double ContributionPct = 0;
  double UsageCurr = 0;
  double UsagePrev = 0;
  double UsageAnomaly = 0;
  std::string UsageUnit;
  static void Describe(common::RecordBuilder<ContributorChargeItem>& b);
  ContributorFormat ToFormat(const MoneyFormatter& f) const;
};

struct Contributor {
  std::string Name;
  double Curr = 0;
  double Prev = 0;
  double AnomalyAmount = 0;
  double AnomalyPct = 0;
  double ContributionPct = 0;
  double UsageCurr = 0;
  double UsagePrev = 0;
  double UsageAnomaly = 0;
  std::string UsageUnit;
  std::vector<Contributor> ChargeItemList;
  std::optional<ContributorAccount> Account;
  std::string ChargeItem;
  std::string Service;
  std::vector<Contributor> AccountList;
  static void Describe(common::RecordBuilder<Contributor>& b);

  // Money as the formatter writes it, changes with "🔺"/"⬇", percentages
  // and usage to 2 places; nested lists cut to their first three entries.
  ContributorFormat ToFormat(const MoneyFormatter& f) const;
  ContributorChargeItem ToContributorChargeItem() const;
};
using ContributorList = std::vector<Contributor>;
std::vector<ContributorChargeItem> ToContributorChargeItem(const ContributorList& list);

}  // namespace nurv::base
