// Notification channels: the record hooks and rules of a channel (`Webhook`)
// and of a scheduled report (`Notification`), the stored form of a channel's
// credentials, and the one rate-limited, retrying dispatch through which
// services send a formatted message to any channel.
//
// The records and their hooks are the main database's (delivery_records.h).
// Credentials (`Secret`, `SmtpPassword`) are stored sealed by the key ring;
// answers show the mask instead (Webhook::Masked). Override works on a channel whose
// credentials are in clear: DecryptWebhookSecrets after loading,
// EncryptWebhookSecrets before storing.
//
// Thread safety: the free functions are pure or act on the caller's record;
// a Dispatcher may be used from any number of threads.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/core/crypto.h"
#include "base/core/smtp.h"
#include "base/delivery/chat.h"
#include "base/db/delivery_api.h"
#include "common/token_bucket.h"

namespace nurv::base {


inline constexpr std::string_view kWebhookSlack = "Slack";
inline constexpr std::string_view kWebhookDingTalk = "DingTalk";
inline constexpr std::string_view kWebhookLark = "LarkSuite";
inline constexpr std::string_view kWebhookWeChatWork = "WeChatWork";
inline constexpr std::string_view kWebhookEmail = "Email";

// One of the five types and, for chat types, an absolute http or https URL.
bool IsValid(const Webhook& w);
bool IsWfd(const Webhook& w);
bool IsEmail(const Webhook& w);
// Rules 1-7 of a partial update. A secret or SMTP password sent back as the
// mask keeps the stored value.
void Override(Webhook& w, const UpdateWebhookReq& req);

// Seal / open Secret and SmtpPassword in place. Opening leaves a value that is
// not in the ring's form as it stands.
Status EncryptWebhookSecrets(Webhook& w, KeyRing* ring = GlobalCrypto());
void DecryptWebhookSecrets(Webhook& w, KeyRing* ring = GlobalCrypto());

// Where the system SMTP settings come from (SystemSMTP of the configuration).
using SmtpSource = std::function<std::optional<SMTP>()>;

// The e-mail sender of a channel: the channel's own relay (through the
// outbound guard) or, with UseSystemSmpt, the system's.
Status SendEmail(const Webhook& w, std::string_view subject, std::string_view html, const SmtpSource& system,
                 const SmtpTransport& transport = {});

class Dispatcher {
 public:
  struct Hooks {
    // Limiter clock; steady clock when empty.
    std::function<common::TokenBucket::Clock::time_point()> now;
    // Sleeps; this_thread::sleep_for when empty.
    std::function<void(std::chrono::nanoseconds)> pause;
    // Called for each failed attempt; logs on the default logger when empty.
    std::function<void(const Error&)> log_failure;
    // Signing clock of the chat senders.
    WallClock wall;
    SmtpTransport smtp;
  };
  static constexpr std::chrono::seconds kRetryPause{10};
  static constexpr int kAttempts = 5;

  explicit Dispatcher(Hooks hooks = {});
  // The process's dispatcher: 3 tokens, one more per second.
  static Dispatcher& Process();

  // One dispatch, without retries.
  Sent doSendMsgWfd(const Webhook& w, std::string_view body, std::string_view remote_link, std::string_view title,
                    std::string_view language, const SmtpSource& system_smtp);
  // Up to five dispatches, pausing 10 s after each failure.
  Sent SendMsgWfd(const Webhook& w, std::string_view body, std::string_view remote_link, std::string_view title,
                  std::string_view language, const SmtpSource& system_smtp);

 private:
  void Pause(std::chrono::nanoseconds d);
  Hooks hooks_;
  common::TokenBucket bucket_;
};

}  // namespace nurv::base
