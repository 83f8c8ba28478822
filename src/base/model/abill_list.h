// Lists of account bills: the bills of one account, one per month or day of a
// period, as every provider adapter answers a bill query; the finishing step
// every adapter runs before it answers, currency conversion, and the series
// figures the reports print.
//
// After FulFill a list holds one bill per period in ascending timestamp
// order; operations that read the first or last bill rely on the caller's
// order and do not sort.
//
// Thread safety: none; a list is built and finished by one task.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/unit_value.h"
#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/time_period.h"

namespace nurv::base {

struct Account;
struct ExchangeSet;

using ABillList = std::vector<ABill>;

// What finishing a list reads of an account-bill request.
struct ABillListRequest {
  // The period the adapter read: one period more at the start, so that the
  // first bill only serves as the previous period of the second.
  common::TimePeriod Period;
  std::string Granularity;  // "monthly" or "daily"
  std::string GroupBy;
  base::Includes Includes;
  bool SkipOverride = false;  // leave stored payment overrides out
  bool SkipRows = false;      // answer groups without rows
};

// A step the adapter applies to every bill, such as its discounts.
using ABillFunc = std::function<void(ABill&)>;

// The finishing step: fill missing periods, link each bill to the previous
// one, apply `dis_f` and the payment overrides, drop the extra leading period
// and, on request, the rows. The list's currency is its first bill's, or the
// account's default for an empty list.
ABillList FinishABillList(ABillList list, const Account& account, const ABillListRequest& req,
                          const ABillFunc& dis_f);

// Exactly one bill per period of `tp` (months for "monthly", else days), in
// ascending order: the first input bill of each timestamp, or a new bill with
// NoData set. Input bills of other timestamps are dropped.
ABillList FulFill(ABillList list, const Account& account, const common::TimePeriod& tp,
                  std::string_view currency, std::string_view granularity, std::string_view group_by);
// Gives every bill a (zero) group for every group key of any bill.
void FullFillGroups(ABillList& list);
// Sorts ascending and links each bill to the one before it.
void ApplyPrev(ABillList& list);
// The account's payment overrides of each bill's month (current payment) and
// of the month before (previous payment); then Finish.
void OverridePayment(ABillList& list, const Account& account, const Includes& includes);
// Converts every bill, group and row into `to_currency` at the rate of its
// month (current figures) and of the month before (previous figures),
// recording both rates; nothing when `to_currency` is empty.
void ApplyExchange(ABillList& list, const ExchangeSet& ex_set, std::string_view to_currency);
void Finish(ABillList& list);
void SkipZero(ABillList& list);
ABillList TrimFirst(ABillList list);
// Rows of every group become absent.
void DropRows(ABillList& list);
// Every row's Id becomes the id of its dimensions. Adapters run it last.
void GenRowId(ABillList& list);
void ApplyFuncToABill(ABillList& list, const ABillFunc& f);

// Look-ups.
std::pair<ABill*, bool> HasTimestamp(ABillList& list, std::string_view ts);
ABill* GetABillByTimestamp(ABillList& list, std::string_view ts);
ABill* GetABill(ABillList& list, std::string_view account_id);
std::string GetAccountId(const ABillList& list);
std::string GetGroupBy(const ABillList& list);
// The first bill's currency; "CNY" for an empty list.
std::string GetCurrency(const ABillList& list);
// From the first bill's timestamp to the last one's.
common::TimePeriod GetTimePeriod(const ABillList& list);
void SortAsc(ABillList& list);
void SortDesc(ABillList& list);
// Groups of each key (key and description together) across the bills, taken
// bill by bill in list order (copies).
std::map<GroupKey, ABillGroupList> MapByABillGroup(const ABillList& list);

// Series figures: unrounded sums over the bills.
double Price(const ABillList& list);
double Invoice(const ABillList& list);
double Discount(const ABillList& list);
double Coupon(const ABillList& list);
double Payment(const ABillList& list);
// |sum invoice| / |sum price| in decimals rounded to 4 places; 1 when either
// is 0 or the invoices exceed the prices.
double DisRate(const ABillList& list);
std::string DisRateString(const ABillList& list);
double DisAmount(const ABillList& list);
common::Decimal DisAmountTotal(const ABillList& list);
double DisRateLatest(const ABillList& list);
double DisRateSlope(const ABillList& list);
double InvoiceSlope(const ABillList& list);
double CouponSlope(const ABillList& list);
std::string CalcInvoiceSlopAsIcon(const ABillList& list);
std::string CalcDisRateSlopAsIcon(const ABillList& list);
// Mean current payment of the bills with data whose timestamp is not
// skipped, rounded to 6 places; 0 when none counts.
double PaymentAvg(const ABillList& list, std::span<const std::string> ts_to_skip = {});
// Current payments summed by group key over the bills with data, largest
// first.
std::vector<UnitValue> AsGroupListSortByPaymentDesc(const ABillList& list);

}  // namespace nurv::base
