// The bill of all a user's accounts (PBill): what every account the user can
// see cost together in one period, in one currency of the user's choice.
// The bill services add each account's bill of the period (AddABill, from
// worker tasks), finish it once (Finish: sums in the target currency, sums
// per source currency, the rates used, every account bill converted), and
// may regroup it by virtual-tag value (BuildByVTag). Lists of these bills
// (PBillList, one per period) are summed and ranked by the reports.
//
// The bill's period is Bill.Granularity and Bill.Timestamp: the embedded
// figures carry the only "granularity" and "timestamp" of the JSON object.
//
// Thread safety: AddABill may be called from several tasks at once; every
// other operation runs on one task after the adds.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/unit_value.h"
#include "base/model/abill.h"
#include "base/model/abill_list.h"
#include "base/model/amount.h"
#include "base/model/exchange.h"
#include "base/model/overview.h"
#include "common/decimal.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

struct ReqMeta;
struct User;

struct PBillVTagByAccount {
  base::Bill Bill;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  static void Describe(common::RecordBuilder<PBillVTagByAccount>& b);
};

struct PBillVTagGroup {
  base::Bill Bill;
  std::string Value;  // the virtual-tag value
  std::vector<PBillVTagByAccount> ByAccount;
  static void Describe(common::RecordBuilder<PBillVTagGroup>& b);
};

struct PBillSlim {
  BillSlim Slim;
  std::vector<ABillSlim> BillByAccount;
  static void Describe(common::RecordBuilder<PBillSlim>& b);
};

struct PBill {
  base::Bill Bill;  // the period (granularity, timestamp) and, after Finish, the sums
  std::vector<RateForCalc> RateList;
  std::vector<base::Bill> ByCurrency;
  ABillList ABills;
  std::optional<std::vector<PBillVTagGroup>> ByVTag;  // null until BuildByVTag
  static void Describe(common::RecordBuilder<PBill>& b);

  // An empty bill of a period: empty account and by-currency lists, no
  // amounts until Finish.
  static std::shared_ptr<PBill> New(std::string_view granularity, std::string_view timestamp);

  const std::string& Granularity() const { return Bill.Granularity; }
  const std::string& Timestamp() const { return Bill.Timestamp; }

  // Appends the account bill under the lock; a bill of another period is
  // ignored.
  void AddABill(ABill bill);
  // Sums the account bills into `currency` (the request user's currency when
  // empty) and converts each of them. With neither a currency nor a user
  // (a detached context) it answers 2001 "User not found" and changes
  // nothing. Run once per bill.
  Status Finish(const ReqMeta& meta, const ExchangeSet& ex_set, std::string_view currency);
  // Regroups the account bills' groups by their key, a virtual-tag value
  // ("total" counts as "N/A"); values and accounts by current payment,
  // largest first.
  void BuildByVTag();
  void SortABillListByPaymentDesc();
  // Every account bill has no data (true without account bills).
  bool NoData() const;
  // The by-currency bill of a currency, appended when there is none.
  base::Bill& GetByCurrency(std::string_view currency);
  // Appends the rate unless one of the same From and To is there.
  void AddRate(const RateForCalc& rate);
  ABill* GetABillById(std::string_view id);
  double DisRate() const;
  std::string DisRateString() const;
  double DisAmount() const;
  PBillSlim ToSlim() const;
  BillOverviewPeriod ToBillOverviewPeriod() const;

 private:
  // A lock that copies as a fresh one: it is never part of the bill's value.
  struct Locker {
    std::mutex mu;
    Locker() = default;
    Locker(const Locker&) {}
    Locker& operator=(const Locker&) { return *this; }
  };
  Locker locker_;  // guards ABills during AddABill
};

using PBillList = std::vector<std::shared_ptr<PBill>>;

// Exact sums over the list's figures (price, current invoice, coupon,
// current payment totals).
common::Decimal Price(const PBillList& list);
common::Decimal Invoice(const PBillList& list);
common::Decimal Coupon(const PBillList& list);
common::Decimal Payment(const PBillList& list);
double InvoiceSlope(const PBillList& list);
double CouponSlope(const PBillList& list);
double PaymentSlope(const PBillList& list);
double DisRateSlope(const PBillList& list);
// The mean current payment of the bills whose timestamp is not skipped, at
// 6 places; 0 when none is left.
double PaymentAvg(const PBillList& list, const std::vector<std::string>& ts_to_skip);
double DisRate(const PBillList& list);
std::string DisRateString(const PBillList& list);
double DisAmount(const PBillList& list);
std::map<std::string, common::Decimal> GroupByCurrencyInvoice(const PBillList& list);
std::map<std::string, common::Decimal> GroupByCurrencyCoupon(const PBillList& list);
std::map<std::string, common::Decimal> GroupByCurrencyPayment(const PBillList& list);
std::map<std::string, double> GroupByCurrencyDisRate(const PBillList& list);
std::map<std::string, ABillList> MapByABill(const PBillList& list);
// Accounts ("name(type)") ranked by summed current payment, largest first.
std::vector<UnitValue> AsABillListSortByPaymentDesc(const PBillList& list, std::string_view lang);
void SortByTimestampAsc(PBillList& list);
void SortByTimestampDesc(PBillList& list);
// The distinct provider types of the account bills (in Chinese for "zh").
std::vector<std::string> ProvList(const PBillList& list, const User& user);
// provider -> "name(id)" -> group key -> summed current payment.
using SunBurstData = std::map<std::string, std::map<std::string, std::map<GroupKey, common::Decimal>>>;
SunBurstData ForSunBurst(const PBillList& list, const User& user);
BillOverview ToBillOverview(const PBillList& list);

}  // namespace nurv::base
