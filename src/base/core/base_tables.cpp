#include "base/core/base_tables.h"

#include <re2/re2.h>

namespace nurv::base {

namespace {
const re2::RE2& Pattern(const char* text) {
  // Never freed: read by any thread until the process ends.
  return *new re2::RE2(text);
}
}  // namespace

const std::set<std::string>& validWebhooks() {
  static const std::set<std::string> kSet = {"Email", "LarkSuite", "DingTalk", "Slack", "WeChatWork"};
  return kSet;
}

common::TokenBucket& whLimiterGlobal() {
  static common::TokenBucket* bucket = new common::TokenBucket(1, 3);
  return *bucket;
}

const re2::RE2& reSlackBrTag() {
  static const re2::RE2& re = Pattern(R"((?i)<br\s*/?>)");
  return re;
}

const re2::RE2& reSlackHTMLTag() {
  static const re2::RE2& re = Pattern(R"((?is)<[^>]+>)");
  return re;
}

const re2::RE2& reSlackBoldTag() {
  static const re2::RE2& re = Pattern(R"(\*\*([^*]+?)\s*\*\*)");
  return re;
}

const re2::RE2& usageTextParts() {
  static const re2::RE2& re = Pattern(R"([0-9]+|[^0-9]+)");
  return re;
}

const std::map<std::string, EipMetricNames>& eipMetricNames() {
  static const std::map<std::string, EipMetricNames> kMap = {
      {"AlibabaCloud",
       {"acs_vpc_eip::net_out.rate_percentage", "acs_vpc_eip::net_tx.rate", "acs_vpc_eip::net_rx.rate",
        "acs_vpc_eip::net.tx", "acs_vpc_eip::net.rx"}},
  };
  return kMap;
}

const std::map<std::string, OssMetricNames>& ossMetricNames() {
  static const std::map<std::string, OssMetricNames> kMap = {
      {"AlibabaCloud", {"acs_oss_dashboard::InternetSend", "acs_oss_dashboard::TotalRequestCount"}},
  };
  return kMap;
}

const std::map<std::string, std::string>& lbBillProductCode() {
  static const std::map<std::string, std::string> kMap = {{"clb", "slb"}, {"alb", "slb"}, {"nlb", "slb"}};
  return kMap;
}

const Error& ErrVTagUnitUnknown() {
  static const Error kErr = Error::Plain("unknown vtag unit");
  return kErr;
}

bool IsVTagUnitUnknown(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (!e->IsCoded() && e->Text() == ErrVTagUnitUnknown().Text()) return true;
  }
  return false;
}

}  // namespace nurv::base
