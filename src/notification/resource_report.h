// The resource report: the inventory of a user's accounts summed by
// normalised type, with the month's payment and the count of each health
// flag. It never lists single resources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/inventory_record.h"
#include "base/model/exchange.h"
#include "common/zoned_time.h"

namespace nurv::notification {

struct ResourceFlagCount {
  std::string Key;
  std::string Name;
  int64_t Count = 0;
};

struct ResourceReportType {
  std::string Name;
  int64_t Count = 0;
  std::string Payment;
  double PaymentRaw = 0;
  std::string FlagText;
  std::vector<ResourceFlagCount> Flags;
};

struct ResourceReport {
  std::string Timestamp;
  std::vector<std::string> AccountNames;
  int64_t AccountCount = 0;
  int64_t TotalCount = 0;
  std::string TotalPayment;
  std::string Currency;
  std::vector<ResourceReportType> Types;
};

// rates: null converts nothing (amounts are taken as in the target currency).
ResourceReport BuildResourceReport(const std::vector<base::ResourceInventory>& rows, std::string_view language,
                                   std::string_view userCurrency, const base::ExchangeSet* rates,
                                   const common::ZonedTime& now);

// "¥12.50", "$12.50", "EUR 12.50": two decimals, no grouping.
std::string ResourceMoney(std::string_view currency, double v);
// At most three names, then " +N" in the language's form.
std::string ResourceAccountLine(const ResourceReport& r, std::string_view language);
// The channel forms; names from users and clouds are escaped for each.
std::string ResourceReportMarkdown(const ResourceReport& r, std::string_view language);      // WeChat Work
std::string ResourceReportMarkdownDing(const ResourceReport& r, std::string_view language);  // DingTalk text
std::string ResourceReportLarkCard(const ResourceReport& r, std::string_view language);      // JSON
std::string ResourceReportSlack(const ResourceReport& r, std::string_view language);         // JSON
std::string ResourceReportEmailHTML(const ResourceReport& r, std::string_view language);

}  // namespace nurv::notification
