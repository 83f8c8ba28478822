#include "notification/manager.h"

#include <netdb.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include "base/core/report_language.h"
#include "error/nerr.h"
#include "base/db/nurvdb_delivery.h"
#include "base/db/nurvdb_inventory.h"
#include "http/outbound_guard.h"
#include "notification/report_text.h"
#include "notification/resource_report.h"

namespace nurv::notification {

namespace {

const std::string& UserId(const base::ReqMeta& meta) {
  static const std::string kNone;
  return meta.User ? meta.User->Id : kNone;
}

// The host of an absolute URL ("" for a path or no host); brackets of an
// IPv6 literal removed.
std::string HostOf(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.starts_with('[')) return std::string(rest.substr(1, rest.find(']') - 1));
  return std::string(rest.substr(0, rest.find(':')));
}

base::KeyRing* Ring(base::KeyRing* ring) { return ring != nullptr ? ring : base::GlobalCrypto(); }

}  // namespace

Status CheckWebhookAddress(std::string_view url) {
  const std::string host = HostOf(url);
  if (host.empty()) return Ok();
  const auto guard = http::ProcessOutboundGuard();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A name that does not resolve now is checked again when a connection is
  // opened; only an address known to be refused stops the save.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return Ok();
  bool ok = true;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next)
    if (!guard->Permits(a->ai_addr)) ok = false;
  freeaddrinfo(found);
  if (!ok) return Fail(Error::Plain("webhook address is not allowed"));
  return Ok();
}

Manager::Manager(base::NurvDB& db, Options options) : db_(db), opt_(std::move(options)) {}

Status Manager::Save(base::Webhook& w, bool create) {
  if (!base::IsValid(w)) return Fail(Error::Plain("invalid webhook"));
  if (base::IsWfd(w))
    if (auto st = CheckWebhookAddress(w.Url); !st) return st;
  if (auto st = base::EncryptWebhookSecrets(w, Ring(opt_.ring)); !st) return st;
  return create ? base::CreateWebhook(db_, w) : base::UpdateWebhook(db_, w);
}

Result<base::Webhook> Manager::CreateWebhook(const base::ReqMeta& meta, const base::CreateWebhookReq& req) {
  base::Webhook w;
  w.UserId = UserId(meta);
  w.Version = "v1";
  w.Type = req.Type;
  w.Name = req.Name;
  w.Desc = req.Desc;
  w.Language = req.Language ? base::NormalizeReportLanguage(*req.Language) : "en";
  w.Url = req.URL;
  w.Secret = req.Secret;
  w.Enabled = true;
  w.EmailProps = req.EmailProps;
  if (auto st = Save(w, true); !st) return Fail(st.error());
  return w.Masked();
}

Result<std::vector<base::Webhook>> Manager::ListWebhooks(const base::ReqMeta& meta) {
  auto list = base::ListWebhooks(db_, UserId(meta));
  if (!list) return Fail(list.error());
  for (auto& w : *list) w = w.Masked();
  return list;
}

Result<base::Webhook> Manager::GetWebhook(const base::ReqMeta& meta, std::string_view id) {
  auto w = base::GetWebhook(db_, UserId(meta), id);
  if (!w) return w;
  return w->Masked();
}

Result<base::Webhook> Manager::UpdateWebhook(const base::ReqMeta& meta, std::string_view id,
                                             const base::UpdateWebhookReq& req) {
  auto w = base::GetWebhook(db_, UserId(meta), id);
  if (!w) return w;
  // Opened first, so a credential sent back masked keeps its stored value
  // and is sealed once again with the rest.
  base::DecryptWebhookSecrets(*w, Ring(opt_.ring));
  base::Override(*w, req);
  if (auto st = Save(*w, false); !st) return Fail(st.error());
  return w->Masked();
}

Status Manager::SetFlag(const base::ReqMeta& meta, std::string_view id, bool enabled, bool value) {
  auto w = base::GetWebhook(db_, UserId(meta), id);
  if (!w) return Fail(w.error());
  base::DecryptWebhookSecrets(*w, Ring(opt_.ring));
  (enabled ? w->Enabled : w->Notify) = value;
  return Save(*w, false);
}

Status Manager::DeleteWebhook(const base::ReqMeta& meta, std::string_view id) {
  return base::DeleteWebhook(db_, UserId(meta), id);
}

Status Manager::TestWebhook(const base::ReqMeta& meta, std::string_view id) {
  auto w = base::GetWebhook(db_, UserId(meta), id);
  if (!w) return Fail(w.error());
  base::DecryptWebhookSecrets(*w, Ring(opt_.ring));
  if (base::IsWfd(*w))
    if (auto st = CheckWebhookAddress(w->Url); !st) return st;
  const std::string lang = base::NormalizeReportLanguage(w->Language);
  base::Dispatcher& d = opt_.dispatcher != nullptr ? *opt_.dispatcher : base::Dispatcher::Process();
  const auto sent = d.doSendMsgWfd(*w,
                                   ReportText(lang, "This is a test message from Nurv. If you received it, this "
                                                    "notification channel is configured correctly."),
                                   "", ReportText(lang, "Nurv test message"), lang, opt_.systemSmtp);
  if (sent.error) return Fail(*sent.error);
  return Ok();
}

Result<base::Notification> Manager::CreateNotification(const base::ReqMeta& meta, std::string_view webhookId,
                                                       const base::CreateNotificationReq& req) {
  base::Notification nf;
  nf.WebhookId = std::string(webhookId);
  nf.UserId = UserId(meta);
  nf.Type = req.Type;
  nf.Name = req.Name;
  nf.Spec = req.Spec;
  nf.Payload = req.Payload;
  nf.Enabled = true;
  nf.Scheduled = false;
  nf.Language = base::NewReportLanguage(req.Language);
  if (auto st = base::CreateNotification(db_, nf); !st) return Fail(st.error());
  return nf;
}

Result<std::vector<base::Notification>> Manager::ListNotificationByWebhook(const base::ReqMeta& meta,
                                                                           std::string_view webhookId) {
  return base::ListNotificationByWebhook(db_, UserId(meta), webhookId);
}

Result<base::Notification> Manager::GetNotification(const base::ReqMeta& meta, std::string_view id) {
  return base::GetNotification(db_, UserId(meta), id);
}

Result<base::Notification> Manager::UpdateNotification(const base::ReqMeta& meta, std::string_view id,
                                                       const base::UpdateNotificationReq& req) {
  auto nf = base::GetNotification(db_, UserId(meta), id);
  if (!nf) return nf;
  if (!req.Name.empty()) nf->Name = req.Name;
  nf->Type = req.Type;
  nf->Spec = req.Spec;
  nf->Payload = req.Payload;
  // A blank language clears the report's own, so the channel's applies again.
  if (req.Language) nf->Language = base::NewReportLanguage(req.Language);
  if (auto st = base::UpdateNotification(db_, *nf); !st) return Fail(st.error());
  return base::GetNotification(db_, UserId(meta), id);
}

Result<base::Notification> Manager::SetNotificationEnabled(const base::ReqMeta& meta, std::string_view id,
                                                           bool value) {
  auto nf = base::GetNotification(db_, UserId(meta), id);
  if (!nf) return nf;
  nf->Enabled = value;
  if (auto st = base::UpdateNotification(db_, *nf); !st) return Fail(st.error());
  return nf;
}

Status Manager::DeleteNotification(const base::ReqMeta& meta, std::string_view id) {
  return base::DeleteNotification(db_, UserId(meta), id);
}

Status Manager::DoResourceNF(const base::ReqMeta& meta, const base::Webhook& webhook, const base::Notification& nf) {
  const base::ReqMeta rm = ReportMeta(meta, nf.Language, webhook.Language);
  const std::string& lang = rm.User->Language;
  std::vector<std::string> ids;
  for (const auto& a : nf.Payload.Accounts)
    if (a.Enabled) ids.push_back(a.AccountId);
  auto rows = base::ListInventoryForReport(db_, UserId(meta), ids);
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Fail(Error::Plain("no resource for report"));
  if (!opt_.rates) return Fail(Error::Plain("exchange rates are not available"));
  auto rates = opt_.rates(rm);
  if (!rates) return Fail(rates.error());
  const auto now = common::ZonedTime::Now();
  const ResourceReport report = BuildResourceReport(*rows, lang, rm.User->Currency, &*rates, now);

  base::Webhook w = webhook;
  base::DecryptWebhookSecrets(w, Ring(opt_.ring));
  const auto sent = [](const base::Sent& s) -> Status {
    if (s.error) return Fail(*s.error);
    return Ok();
  };
  if (w.Type == base::kWebhookWeChatWork) return sent(base::sendWechatWork(w, ResourceReportMarkdown(report, lang)));
  if (w.Type == base::kWebhookLark) return sent(base::SendLarkCard(w, ResourceReportLarkCard(report, lang)));
  if (w.Type == base::kWebhookDingTalk)
    return sent(base::SendDingTalkMarkdown(w, "📊 " + ReportText(lang, "Resource report"),
                                           ResourceReportMarkdownDing(report, lang)));
  if (w.Type == base::kWebhookSlack) return sent(base::PostSlack(w, ResourceReportSlack(report, lang)));
  if (w.Type == base::kWebhookEmail) {
    base::Dispatcher& d = opt_.dispatcher != nullptr ? *opt_.dispatcher : base::Dispatcher::Process();
    return sent(d.SendMsgWfd(w, ResourceReportEmailHTML(report, lang), "",
                             ReportText(lang, "Resource report") + " · " + report.Timestamp, lang, opt_.systemSmtp));
  }
  return Fail(Error::Plain("unsupported webhook type"));
}

namespace {

// The bill-report senders need the bill listings, which this build does not
// have yet; they say so instead of pretending to send.
Error BillReportsNotBuilt(std::string_view what) { return nerr::New("not built yet: " + std::string(what)); }

bool IsEnabled(const std::optional<bool>& flag) { return flag.value_or(false); }

}  // namespace

Status Manager::NotifyViaWebhook(const base::ReqMeta& meta, const base::NotifyViaWebhookReq& req) {
  auto w = base::GetWebhook(db_, UserId(meta), req.WebhookId);
  if (!w) return Fail(w.error());
  for (std::string_view topic : {"ABill", "ABillGroup", "ABillHistory", "PBill", "PBillHistory", "UBill",
                                 "UBillHistory"})
    if (req.Payload.Topic == topic) return Fail(BillReportsNotBuilt(fmt::format("{} report", topic)));
  return Fail(Error::Plain("unsupported topic"));
}

Status Manager::SendViaWebhookNow(const base::ReqMeta& meta, std::string_view nfId) {
  auto nf = base::GetNotification(db_, UserId(meta), nfId);
  if (!nf) return Fail(nf.error());
  auto w = base::GetWebhook(db_, UserId(meta), nf->WebhookId);
  if (!w) return Fail(w.error());
  if (!IsEnabled(w->Enabled)) return Fail(Error::Plain("webhook is disabled"));
  return DispatchNF(meta, *w, *nf);
}

Status Manager::CronViaWebhook(const base::ReqMeta& meta, std::string_view nfId) {
  auto nf = base::GetNotification(db_, UserId(meta), nfId);
  if (!nf) return Fail(nf.error());
  auto w = base::GetWebhook(db_, UserId(meta), nf->WebhookId);
  if (!w) return Fail(w.error());
  if (!IsEnabled(w->Enabled) || !IsEnabled(nf->Enabled)) return Ok();
  return DispatchNF(meta, *w, *nf);
}

Status Manager::DispatchNF(const base::ReqMeta& meta, const base::Webhook& webhook, const base::Notification& nf) {
  const base::ReqMeta copy = meta.Copy();
  if (nf.Type == "resource") return DoResourceNF(copy, webhook, nf);
  for (std::string_view type : {"aBill", "aBillRbac", "pBill", "uBill", "uBillRbac"})
    if (nf.Type == type) return Fail(BillReportsNotBuilt(fmt::format("scheduled {} report", type)));
  return Ok();  // an unknown kind sends nothing
}

}  // namespace nurv::notification
