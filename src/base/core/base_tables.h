// Process-wide tables, patterns and the webhook rate limiter of the base
// package, each built once on first use and constant afterwards (the
// limiter's tokens are its only changing state).
//
// Thread safety: everything here may be read from any thread without locks;
// the limiter is safe for concurrent use.
#pragma once

#include <map>
#include <set>
#include <string>

#include "common/token_bucket.h"
#include "error/error.h"

namespace re2 {
class RE2;
}

namespace nurv::base {

// The webhook types the notification senders accept: "Email", "LarkSuite",
// "DingTalk", "Slack", "WeChatWork" (exactly so).
const std::set<std::string>& validWebhooks();

// Every webhook send of the process takes one token first: 1 per second, at
// most 3 held, full at start. The rate holds for the whole process.
common::TokenBucket& whLimiterGlobal();

// (?i)<br\s*/?> — a line-break tag.
const re2::RE2& reSlackBrTag();
// (?is)<[^>]+> — any tag, also across lines.
const re2::RE2& reSlackHTMLTag();
// \*\*([^*]+?)\s*\*\* — text between double asterisks, captured without its
// trailing white space.
const re2::RE2& reSlackBoldTag();
// [0-9]+|[^0-9]+ — runs of digits and runs of other characters, for the
// natural order of usage texts.
const re2::RE2& usageTextParts();

// The metric names of an elastic IP of a provider.
struct EipMetricNames {
  std::string OutRatePct;  // outbound bandwidth use in per cent
  std::string OutBits;     // outbound rate
  std::string InBits;      // inbound rate
  std::string OutTraffic;  // outbound traffic
  std::string InTraffic;   // inbound traffic
};

// The metric names of an object-storage bucket of a provider.
struct OssMetricNames {
  std::string OutBytes;  // bytes sent to the internet
  std::string Requests;  // requests
};

// By provider type; only "AlibabaCloud" has entries.
const std::map<std::string, EipMetricNames>& eipMetricNames();
const std::map<std::string, OssMetricNames>& ossMetricNames();

// Load-balancer kind to the bill product code its costs appear under.
const std::map<std::string, std::string>& lbBillProductCode();

// "unknown vtag unit": a virtual-tag dimension mapping names a unit that does
// not exist. One value, with the stack of its creation; compare with
// IsVTagUnitUnknown.
const Error& ErrVTagUnitUnknown();
bool IsVTagUnitUnknown(const Error& err);

}  // namespace nurv::base
