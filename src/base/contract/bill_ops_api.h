// The bodies of the account-bill routes besides lists and single bills:
// clearing and purging stored bills, typed-in bills, balance, bill status,
// the usage list and the subscription calendar (its records are filled by
// the adapters' ListSubscriptionCalendar).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/provider_results.h"
#include "base/contract/usage.h"
#include "base/model/amount.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

struct ClearABillReq {
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ClearABillReq>& b);
};

struct PurgeABillReq {
  common::TimePeriod TimePeriod;
  static void Describe(common::RecordBuilder<PurgeABillReq>& b);
};

struct RawBill {
  std::string Month;
  double Amount = 0;
  static void Describe(common::RecordBuilder<RawBill>& b);
};

struct UpdateRawBillReq {
  std::string AccountId;
  std::string Granularity;
  std::vector<base::RawBill> BillList;
  static void Describe(common::RecordBuilder<UpdateRawBillReq>& b);
};

struct SubscriptionParameterChange {
  std::string Component;
  std::string Parameter;
  std::string Before;
  std::string After;
  static void Describe(common::RecordBuilder<SubscriptionParameterChange>& b);
};

struct SubscriptionCalendarHistory {
  std::string EventType;
  std::vector<base::SubscriptionParameterChange> Changes;
  std::string Month;
  std::string Date;
  double Invoice = 0;
  double Payment = 0;
  static void Describe(common::RecordBuilder<SubscriptionCalendarHistory>& b);
};

struct SubscriptionCalendarDay {
  bool HasSubscriptions = false;
  std::string Date;
  std::string Currency;
  double Invoice = 0;
  double Payment = 0;
  std::string PreviousDate;
  double PreviousInvoice = 0;
  double PreviousPayment = 0;
  bool PreviousAvailable = false;
  bool Repeated = false;
  static void Describe(common::RecordBuilder<SubscriptionCalendarDay>& b);
};

struct SubscriptionCalendarEntry {
  std::string AccountType;
  std::vector<std::string> BillingDates;
  std::vector<common::TimePeriod> ServicePeriods;
  std::string BillingObjectKind;
  std::vector<std::string> SourceResourceIds;
  std::string CommitmentType;
  std::string CommitmentId;
  std::string BillingFrequency;
  std::string CommitmentArn;
  std::string ContractStart;
  std::string ContractEnd;
  std::string PaymentOption;
  std::vector<std::string> OrderIds;
  std::vector<std::string> TradeTimes;
  std::vector<std::string> Specifications;
  std::vector<std::string> Formulas;
  std::string EventType;
  std::vector<base::SubscriptionParameterChange> Changes;
  std::string RecurrenceStatus;
  std::vector<base::SubscriptionCalendarHistory> History;
  std::string Id;
  std::string Date;
  std::string Month;
  std::string Status;
  std::string Item;
  std::string AccountId;
  std::string AccountName;
  std::string ResourceId;
  std::string Nrn;
  std::string ResourceName;
  std::string ServiceCode;
  std::string ServiceName;
  std::string RegionCode;
  std::string RegionName;
  std::string Currency;
  double Invoice = 0;
  double Payment = 0;
  std::string TermUnit;
  std::string TermDuration;
  std::vector<std::string> HistoryMonths;
  std::string DateBasis;
  static void Describe(common::RecordBuilder<SubscriptionCalendarEntry>& b);
};

struct SubscriptionCalendar {
  std::vector<base::SubscriptionCalendarDay> Days;
  int64_t Total = 0;
  int64_t Page = 0;
  int64_t PageSize = 0;
  std::vector<base::SubscriptionCalendarEntry> Entries;
  std::string AsOf;
  std::string DataStatus;
  bool TermsAvailable = false;
  std::optional<base::Amount> PaymentEstimate;
  std::optional<base::Amount> InvoiceEstimate;
  static void Describe(common::RecordBuilder<SubscriptionCalendar>& b);
};

struct GetABillBalanceData {
  base::ABalance Balance;
  static void Describe(common::RecordBuilder<GetABillBalanceData>& b);
};

struct GetABillStatusData {
  base::ABillStatus Status;
  static void Describe(common::RecordBuilder<GetABillStatusData>& b);
};

struct ListABillStatusData {
  std::vector<base::ABillStatus> StatusList;
  static void Describe(common::RecordBuilder<ListABillStatusData>& b);
};

struct ListUsageData {
  base::UsageList UsageList;
  static void Describe(common::RecordBuilder<ListUsageData>& b);
};


using ClearABillResp = Envelope<SuccessData>;
using UpdateRawBillResp = Envelope<SuccessData>;
using PurgeABillResp = Envelope<SuccessJobData>;
using GetABillBalanceResp = Envelope<GetABillBalanceData>;
using GetABillStatusResp = Envelope<GetABillStatusData>;
using ListABillStatusResp = Envelope<ListABillStatusData>;
using ListUsageResp = Envelope<ListUsageData>;
using SubscriptionCalendarResp = Envelope<SubscriptionCalendar>;

}  // namespace nurv::base
