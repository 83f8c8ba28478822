#include "api/resource/shared.h"

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/model/account.h"
#include "common/round.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "offer/offer_entry.h"

namespace nurv::api::resource {

std::string_view CategoryOf(std::string_view type) {
  size_t dot = type.find('.');
  if (dot == std::string_view::npos || dot == 0) return type;
  return type.substr(0, dot);
}

const std::map<std::string, CodeList, std::less<>>& computeBillServiceCodes() {
  static const std::map<std::string, CodeList, std::less<>> t = {
      {"AlibabaCloud", {"ecs"}}, {"AWS", {"AmazonEC2"}}, {"TencentCloud", {"cvm"}}, {"HuaweiCloud", {"ecs"}},
      {"Volcengine", {"ecs"}},   {"BaiduCloud", {"BCC"}}, {"UCloud", {"uhost"}},     {"OracleCloud", {"COMPUTE"}}};
  return t;
}
const std::map<std::string, CodeList, std::less<>>& computeBillFamilies() {
  static const std::map<std::string, CodeList, std::less<>> t = {{"AWS", {"Compute Instance"}}};
  return t;
}
const std::map<std::string, CodeList, std::less<>>& dbBillServiceCodes() {
  static const std::map<std::string, CodeList, std::less<>> t = {{"AlibabaCloud", {"rds"}}, {"AWS", {"AmazonRDS"}}};
  return t;
}
const std::map<std::string, CodeList, std::less<>>& lbBillServiceCodes() {
  static const std::map<std::string, CodeList, std::less<>> t = {{"AlibabaCloud", {"slb"}}, {"AWS", {"AWSELB"}}};
  return t;
}
const std::map<std::string, std::string, std::less<>>& diskBillServiceCodes() {
  static const std::map<std::string, std::string, std::less<>> t = {{"AlibabaCloud", "yundisk"}, {"AWS", "AmazonEC2"}};
  return t;
}
const std::map<std::string, CodeList, std::less<>>& diskBillFamilies() {
  static const std::map<std::string, CodeList, std::less<>> t = {{"AWS", {"Storage"}}};
  return t;
}
const std::map<std::string, std::string, std::less<>>& eipBillServiceCodes() {
  static const std::map<std::string, std::string, std::less<>> t = {{"AlibabaCloud", "eip"}, {"AWS", "AmazonVPC"}};
  return t;
}
const std::map<std::string, std::string, std::less<>>& natBillServiceCodes() {
  static const std::map<std::string, std::string, std::less<>> t = {{"AlibabaCloud", "nat_gw"}, {"AWS", "AmazonEC2"}};
  return t;
}
const std::map<std::string, CodeList, std::less<>>& natBillFamilies() {
  static const std::map<std::string, CodeList, std::less<>> t = {{"AWS", {"NAT Gateway"}}};
  return t;
}
const std::map<std::string, std::string, std::less<>>& ossBillServiceCodes() {
  static const std::map<std::string, std::string, std::less<>> t = {{"AlibabaCloud", "oss"}, {"AWS", "AmazonS3"}};
  return t;
}
const std::map<std::string, TrendMetricIds, std::less<>>& trendMetricIds() {
  static const std::map<std::string, TrendMetricIds, std::less<>> t = {
      {"AlibabaCloud",
       {"acs_ecs_dashboard::CPUUtilization", "acs_ecs_dashboard::memory_usedutilization",
        "acs_ecs_dashboard::DiskReadWriteIOPSUtilization", "acs_ecs_dashboard::VPC_PublicIP_InternetOutRate", ""}},
      {"AWS", {"AWS/EC2::CPUUtilization", "CWAgent::mem_used_percent", "", "AWS/EC2::NetworkOut", ""}}};
  return t;
}

double paymentConv::convert(double amount, std::string_view currency) const {
  if (amount == 0 || currency.empty()) return amount;
  return exSet.Exchange(month, currency, userCurrency, amount).second;
}

paymentConv newPaymentConv(const Handler& h, const base::ReqMeta& meta) {
  paymentConv out;
  // The frame loaded the signed-in user already; its record is the read.
  if (meta.User) out.userCurrency = meta.User->Currency;
  if (out.userCurrency.empty()) out.userCurrency = "USD";
  const auto now = common::ZonedTime::Now();
  out.month = common::TimeToLayoutMonth(now);
  std::vector<base::ExchangeOverride> overrides;
  if (meta.User) {
    if (auto stored = meta.User->CurrencyOverrides<base::ExchangeOverride>()) overrides = std::move(*stored);
  }
  Result<base::ExchangeSet> set = [&]() -> Result<base::ExchangeSet> {
    if (!h.offerEntry) return base::ToExchangeRatePub(nullptr, overrides, now);
    const auto reference = h.offerEntry->GetExchangeSet();
    return base::ToExchangeRatePub(&reference, overrides, now);
  }();
  // Without a set every look-up converts at 1, as a missing rate does.
  if (set) out.exSet = std::move(*set);
  for (const char* currency : {"CNY", "USD"}) {
    out.rates[currency] = out.exSet.GetRate(out.month, currency, out.userCurrency).Rate;
  }
  return out;
}

std::optional<base::AccountServerV2> serverFromDetail(std::string_view detail) {
  if (detail.empty()) return std::nullopt;
  auto server = common::FromJson<base::AccountServerV2>(detail);
  if (!server) return std::nullopt;
  return std::move(*server);
}

bool isMockAccount(const base::Account* account) {
  return account != nullptr && common::EqualFold(account->Source, "MOCK");
}

}  // namespace nurv::api::resource
