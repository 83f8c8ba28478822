// Chat senders of a notification channel: WeChat Work, Lark (Markdown card
// or a caller's card), DingTalk and Slack incoming-webhook robots, with the
// signatures Lark and DingTalk robots check.
//
// Every post goes through one shared client: the robot address must be an
// absolute http or https URL, connections to private, loopback and other
// internal addresses are refused (see http::OutboundGuard), redirects are not
// followed, each exchange has 10 s to connect and 30 s in all (Slack too),
// and answers larger than 64 KiB are refused.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/db/delivery_records.h"
#include "error/error.h"

namespace nurv::base {

// A sender's answer: the result text and, on failure, the error. Both may be
// set: a platform's refusal carries its answer body as result.
struct Sent {
  std::string result;
  std::optional<Error> error;
  bool ok() const { return !error.has_value(); }
};

using WallClock = std::function<std::chrono::system_clock::time_point()>;

struct Signature {
  std::string sign;
  int64_t timestamp = 0;
};
// Key "<t>\n<secret>" over an empty message, t in seconds; standard Base64.
Result<Signature> signLark(const Webhook& w, const WallClock& now = {});
// HMAC-SHA256 keyed with the secret over "<t>\n<secret>", t in milliseconds;
// Base64 then escaped as a query component.
Result<Signature> signDingTalk(const Webhook& w, const WallClock& now = {});

Sent sendWechatWork(const Webhook& w, std::string_view body);
// The remote link and language do not change the message.
Sent sendLark(const Webhook& w, std::string_view body, std::string_view remote_link, std::string_view title,
              std::string_view language, const WallClock& now = {});
// card_json: the card as JSON text, written into the body as it is.
Sent SendLarkCard(const Webhook& w, std::string_view card_json, const WallClock& now = {});
Sent SendDingTalkMarkdown(const Webhook& w, std::string_view title, std::string_view body,
                          const WallClock& now = {});
// Result "ok" on success.
Sent sendSlack(const Webhook& w, std::string_view body, std::string_view title);
// message_json: a prepared Slack message, posted as it is.
Sent PostSlack(const Webhook& w, std::string_view message_json);

// Slack clean-ups of a Markdown/HTML body.
std::string normalizeSlackText(std::string_view raw);
std::string normalizeSlackBody(std::string_view text, std::string_view title);
// The message sendSlack posts.
std::string SlackMessage(std::string_view body, std::string_view title);

// Whether a robot address is one the senders will post to: an absolute http
// or https URL with a host.
bool IsChatURL(std::string_view url);

}  // namespace nurv::base
