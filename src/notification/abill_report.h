// Account-bill reports: records of ready-made display texts, and the
// generators that fill them from one account's bills. Every amount in a record
// is already formatted as money; every list is in display order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/contract/request_checks.h"
#include "base/contract/usage.h"
#include "base/core/money_text.h"
#include "base/core/user.h"
#include "base/model/abill_list.h"
#include "base/model/exchange.h"
#include "common/zoned_time.h"

namespace nurv::notification {

struct ABillReportV2Top3 {
  std::string Name;
  std::string Payment;
  int64_t ResourceCount = 0;
  std::string Percentage;
};

struct ABillReportV2Element {
  std::string Timestamp;
  std::string Payment;
  std::string Props;  // never filled
};

struct ReportTop3 {
  std::string Names;
  std::vector<ABillReportV2Top3> List;
};

struct ReportCoverage {
  bool Show = false;
  std::string Balance, Bar, Pct, Needed, Surplus;
  bool IsDeficit = false;
};

struct ReportHistoryBlock {
  std::string PaymentAvg;
  std::string PaymentUntil;
  std::string Spark;
  std::string Top3Names;
  std::vector<ABillReportV2Element> List;
};

// The recent days of a monthly report.
struct DailyListBlock {
  std::string PaymentAvg, PaymentUntil;
  std::vector<ABillReportV2Element> List;
};

struct ABillReportMonthlyV2 {
  bool DisableLogo = false;
  struct Body {
    std::string Timestamp, AccountName, AccountType, Currency, Filters, GroupBy, Balance, RunwayDays;
    struct {
      std::string Payment, ChangeVsPrev, ChangeDir, Movers, Forecast, DiscountRate, DiscountAmount, Coupon;
      ReportCoverage Coverage;
      ReportTop3 Top3;
    } Monthly;
    DailyListBlock Daily;
    ReportHistoryBlock History;
  } Report;
};

struct ABillReportDailyV2 {
  bool DisableLogo = false;
  struct Body {
    std::string Timestamp, AccountName, AccountType, Currency, Filters, GroupBy, Balance, RunwayDays;
    struct {
      std::string Payment, ChangeVsPrev, PaymentAvg, DiscountRate, DiscountAmount, Coupon;
      ReportTop3 Top3;
    } Daily;
    ReportHistoryBlock History;
  } Report;
};

// The figures of one period of a group report.
struct GroupPeriodBlock {
  std::string Payment, ChangeVsPrev, DiscountRate, DiscountAmount, Coupon;
  ReportTop3 Top3;
};

struct ABillGroupReportMonthlyV2 {
  bool DisableLogo = false;
  struct Body {
    std::string Timestamp, AccountName, AccountType, Currency, Filters, GroupBy, GroupKey;
    int64_t ResourceCount = 0;
    std::string Balance;
    GroupPeriodBlock Monthly;
    DailyListBlock Daily;
    ReportHistoryBlock History;
  } Report;
};

struct ABillGroupReportDailyV2 {
  bool DisableLogo = false;
  struct Body {
    std::string Timestamp, AccountName, AccountType, Currency, Filters, GroupBy, GroupKey;
    int64_t ResourceCount = 0;
    std::string Balance;
    GroupPeriodBlock Daily;  // written under "monthly"
    ReportHistoryBlock History;
  } Report;
};

struct ABillReportHistoryV2 {
  bool DisableLogo = false;
  struct Body {
    std::string TimeRange, Granularity, Extra, AccountName, AccountType, Currency, Filters, GroupBy, Balance,
        DiscountRate, DiscountAmount, Coupon, Payment, PaymentAvg;
    ReportTop3 Top3;
    std::string Spark;
    std::vector<ABillReportV2Element> List;
  } Report;
};

// What every account-bill generator is given besides its bill lists.
struct ABillReportContext {
  base::ABalance Balance;
  base::User User;  // Language: the resolved report language
  const base::ExchangeSet* Rates = nullptr;  // null: no conversion of the balance
  base::NotifyViaWebhookReq Req;
  common::ZonedTime Now = common::ZonedTime::Now();
};

// The monthly account report. Monthly and daily bills each hold at least one
// bill, oldest first.
class ABillReportMonthlyV2Generator {
 public:
  ABillReportMonthlyV2Generator(base::ABillList monthly, base::ABillList daily, ABillReportContext ctx);
  // Fills Report; sorts the bill lists newest first.
  void Generate();

  base::ABillList aBillsMonthly, aBillsDaily;
  ABillReportContext ctx;
  std::string aType;
  base::MoneyFormatter ac;
  ABillReportMonthlyV2 Report;
};

// The daily account report; daily bills hold at least one bill, oldest first.
class ABillReportDailyV2Generator {
 public:
  ABillReportDailyV2Generator(base::ABillList daily, ABillReportContext ctx);
  void Generate();

  base::ABillList aBillsDaily;
  ABillReportContext ctx;
  std::string aType;
  base::MoneyFormatter ac;
  ABillReportDailyV2 Report;
};

// The monthly report of one bill group; usage records oldest first.
class ABillGroupReportMonthlyV2Generator {
 public:
  ABillGroupReportMonthlyV2Generator(base::ABillList monthly, base::ABillList daily, base::UsageList usages,
                                     ABillReportContext ctx);
  void Generate();

  base::ABillList aBillsMonthly, aBillsDaily;
  base::UsageList aBillUsagesMonthly;
  ABillReportContext ctx;
  std::string aType;
  base::MoneyFormatter ac;
  ABillGroupReportMonthlyV2 Report;
};

class ABillGroupReportDailyV2Generator {
 public:
  ABillGroupReportDailyV2Generator(base::ABillList daily, base::UsageList usages, ABillReportContext ctx);
  void Generate();

  base::ABillList aBillsDaily;
  base::UsageList aBillUsagesDaily;
  ABillReportContext ctx;
  std::string aType;
  base::MoneyFormatter ac;
  ABillGroupReportDailyV2 Report;
};

// The account's bills of one granularity over a period.
class ABillReportHistoryV2Generator {
 public:
  ABillReportHistoryV2Generator(base::ABillList bills, std::string granularity, common::TimePeriod tp,
                                ABillReportContext ctx);
  void Generate();

  base::ABillList aBills;
  std::string granularity;
  common::TimePeriod tp;
  ABillReportContext ctx;
  std::string aType;
  base::MoneyFormatter ac;
  ABillReportHistoryV2 Report;
};

// Helpers the generators share.
// |v / t| rounded to 6 places, × 100, as "12.35%".
std::string ShareText(double v, double t);
// The whole days a positive balance lasts at a positive daily average; "".
std::string RunwayDays(double balance, double dailyAvg);
// The top 3 of a bill's groups by payment (the groups sorted in place); a
// zero bill payment or a zero group is skipped, not replaced.
ReportTop3 GroupTop3(base::ABill& bill, const base::MoneyFormatter& money);

}  // namespace nurv::notification
