#include "base/delivery/channel.h"

#include <spdlog/spdlog.h>

#include <thread>

#include "base/delivery/secret.h"
#include "base/core/report_language.h"
#include "http/outbound_guard.h"

namespace nurv::base {

namespace {

bool IsChatType(std::string_view t) {
  return t == kWebhookSlack || t == kWebhookDingTalk || t == kWebhookLark || t == kWebhookWeChatWork;
}

std::vector<std::string> NonEmpty(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  for (const auto& s : in) {
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

}  // namespace

bool IsValid(const Webhook& w) {
  if (w.Type == kWebhookEmail) return true;
  // Only http and https robot addresses: anything else could reach a
  // scheme or host the server must not post to.
  return IsChatType(w.Type) && IsChatURL(w.Url);
}

bool IsWfd(const Webhook& w) { return IsChatType(w.Type) || w.Type == kWebhookEmail; }

bool IsEmail(const Webhook& w) { return w.Type == kWebhookEmail; }

void Override(Webhook& w, const UpdateWebhookReq& req) {
  if (req.Language) w.Language = NormalizeReportLanguage(*req.Language);
  if (!req.Url.empty()) w.Url = req.Url;
  if (!req.Type.empty()) w.Type = req.Type;
  if (!req.Name.empty()) w.Name = req.Name;
  // The storage's sparse update skips empty texts: a blank clears it.
  w.Desc = req.Desc.empty() ? " " : req.Desc;
  if (!req.Secret.empty() && req.Secret != kMaskedSecret) w.Secret = req.Secret;
  if (req.EmailProps) {
    std::string kept = w.EmailProps.SmtpPassword;
    w.EmailProps = *req.EmailProps;
    // An answer's mask sent back keeps the stored password instead of
    // becoming it.
    if (w.EmailProps.SmtpPassword == kMaskedSecret) w.EmailProps.SmtpPassword = kept;
  }
}

Status EncryptWebhookSecrets(Webhook& w, KeyRing* ring) {
  Webhook sealed = w;
  if (auto st = SealField(sealed.Secret, ring); !st) return st;
  if (auto st = SealField(sealed.EmailProps.SmtpPassword, ring); !st) return st;
  w = std::move(sealed);
  return Ok();
}

void DecryptWebhookSecrets(Webhook& w, KeyRing* ring) {
  OpenFieldLenient(w.Secret, ring);
  OpenFieldLenient(w.EmailProps.SmtpPassword, ring);
}

Status SendEmail(const Webhook& w, std::string_view subject, std::string_view html, const SmtpSource& system,
                 const SmtpTransport& transport) {
  if (!IsEmail(w)) return Fail(Error::Plain("unsupported email type"));
  const WebhookEmailProp& props = w.EmailProps;
  SMTP server;
  SmtpTransport t = transport;
  if (props.UseSystemSmpt) {
    auto s = system ? system() : std::nullopt;
    if (!s) return Fail(Error::Plain("no system SMTP configured; the admin sets it in Admin (/admin)"));
    server = std::move(*s);
  } else {
    // The relay is the user's choice: it may not be an internal address.
    server.Host = props.SmtpHost;
    if (props.SmtpPort < 0 || props.SmtpPort > 65535) return Fail(Error::Plain("invalid SMTP port"));
    server.Port = static_cast<int>(props.SmtpPort);
    server.Username = props.SmtpUsername;
    server.Password = props.SmtpPassword;
    server.From = props.From;
    if (!t.guard) t.guard = http::ProcessOutboundGuard();
  }
  return server.Send({props.To}, subject, html, NonEmpty(props.Cc), NonEmpty(props.Bcc), t);
}

Dispatcher::Dispatcher(Hooks hooks)
    : hooks_(std::move(hooks)),
      bucket_(1.0, 3, hooks_.now ? hooks_.now : [] { return common::TokenBucket::Clock::now(); }) {}

Dispatcher& Dispatcher::Process() {
  static Dispatcher d;
  return d;
}

void Dispatcher::Pause(std::chrono::nanoseconds d) {
  if (d <= std::chrono::nanoseconds::zero()) return;
  if (hooks_.pause) {
    hooks_.pause(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

Sent Dispatcher::doSendMsgWfd(const Webhook& w, std::string_view body, std::string_view remote_link,
                              std::string_view title, std::string_view language, const SmtpSource& system_smtp) {
  Pause(bucket_.Reserve());
  if (w.Type == kWebhookEmail) {
    auto st = SendEmail(w, title, body, system_smtp, hooks_.smtp);
    if (!st) return {"", st.error()};
    return {"", std::nullopt};
  }
  if (w.Type == kWebhookSlack) return sendSlack(w, body, title);
  if (w.Type == kWebhookDingTalk) return SendDingTalkMarkdown(w, "Pelta", body, hooks_.wall);
  if (w.Type == kWebhookLark) return sendLark(w, body, remote_link, title, language, hooks_.wall);
  if (w.Type == kWebhookWeChatWork) return sendWechatWork(w, body);
  return {"", Error::Plain("unsupported webhook type")};
}

Sent Dispatcher::SendMsgWfd(const Webhook& w, std::string_view body, std::string_view remote_link,
                            std::string_view title, std::string_view language, const SmtpSource& system_smtp) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Sent sent = doSendMsgWfd(w, body, remote_link, title, language, system_smtp);
    if (sent.ok()) return sent;
    if (sent.error->Text() == "unsupported webhook type") return sent;
    if (hooks_.log_failure) {
      hooks_.log_failure(*sent.error);
    } else {
      spdlog::default_logger()->error("failed to send webhook, retry... error={}", sent.error->Text());
    }
    Pause(kRetryPause);
  }
  return {"failed", Error::Plain("failed to send webhook message after 3 retries")};
}

}  // namespace nurv::base
