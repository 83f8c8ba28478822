#include "notification/card_send.h"

#include <fmt/format.h>

#include "base/core/report_language.h"
#include "common/round.h"
#include "notification/card_render.h"
#include "notification/report_text.h"

namespace nurv::notification {

namespace {

Status FromSent(const base::Sent& s) {
  if (s.error) return Fail(*s.error);
  return Ok();
}

std::string H(std::string_view s) { return common::EscapeHtml(s); }

const char* HeaderColour(std::string_view dir) {
  return dir == "down" ? "#34b368" : dir == "up" ? "#e24b4a" : "#4b7bec";
}

const char* ChangeColour(std::string_view dir) {
  return dir == "down" ? "#2e9e5b" : dir == "up" ? "#e24b4a" : "#646a73";
}

std::string RankingTable(const std::string& label, const std::vector<CardTop3>& rows) {
  std::string out = "<hr style=\"border:none;border-top:1px solid #e4e6e8;margin:16px 0\">";
  out += fmt::format("<div style=\"color:#8f959e;font-size:12px;margin-bottom:6px\">{}</div>", H(label));
  out += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">";
  for (const auto& r : rows)
    out += fmt::format(
        "<tr><td>{}</td><td align=\"right\"><b>{}</b></td><td align=\"right\" style=\"color:#8f959e\">{}</td></tr>",
        H(r.Name), H(r.Payment), H(r.Pct));
  return out + "</table>";
}

}  // namespace

Status ChannelGate(const base::Webhook& w) {
  for (std::string_view t : {base::kWebhookDingTalk, base::kWebhookLark, base::kWebhookSlack,
                             base::kWebhookWeChatWork, base::kWebhookEmail})
    if (w.Type == t) return Ok();
  return Fail(Error::Plain("unsupported webhook type"));
}

CardSent SendABillCard(const base::Webhook& w, const CardModel& card, const base::WallClock& now) {
  if (w.Type == base::kWebhookSlack) return {true, FromSent(base::PostSlack(w, RenderSlackCard(card)))};
  if (w.Type == base::kWebhookDingTalk) {
    const auto [title, text] = RenderDingTalkCard(card);
    return {true, FromSent(base::SendDingTalkMarkdown(w, title, text, now))};
  }
  if (w.Type == base::kWebhookLark) return {true, FromSent(base::SendLarkCard(w, RenderLarkCard(card), now))};
  if (w.Type == base::kWebhookWeChatWork) return {true, FromSent(base::sendWechatWork(w, RenderWeChatMarkdown(card)))};
  return {false, Ok()};
}

std::string RenderReportEmail(std::string_view language, bool showLogo, const CardModel& c) {
  const std::string lang = base::NormalizeReportLanguage(language);
  const std::string meta = JoinNonEmpty(" · ", {c.Account, c.AccountType, c.Timestamp, c.GroupLabel});
  std::string html = fmt::format(
      "<!DOCTYPE html><html lang=\"{}\"><head><meta charset=\"utf-8\"><title>{}</title></head>"
      "<body style=\"margin:0;padding:24px 0;background:#f5f5f7;font-family:-apple-system,Segoe UI,Helvetica,Arial,"
      "sans-serif\">"
      "<div style=\"max-width:600px;margin:0 auto;background:#fff;border:1px solid #e4e6e8;border-radius:10px;"
      "overflow:hidden\">"
      "<div class=\"{}\" style=\"background:{};color:#fff;padding:18px 24px\">"
      "<div style=\"font-size:17px;font-weight:bold\">{}</div><div style=\"font-size:13px\">{}</div></div>"
      "<div style=\"padding:20px 24px\">"
      "<div style=\"font-size:34px;font-weight:bold\">{}</div><div style=\"color:#8f959e\">{}</div>",
      H(lang), H(c.Brand), H(c.ChangeDir), HeaderColour(c.ChangeDir), H(c.Brand), H(meta), H(c.Hero), H(c.HeroLabel));
  if (!c.Change.empty())
    html += fmt::format("<div style=\"margin-top:6px\">{} <span style=\"color:{};font-weight:600\">{}</span></div>",
                        H(c.ChangeLabel), ChangeColour(c.ChangeDir), H(c.Change));
  if (!c.Top3.empty()) html += RankingTable(c.Top3Label, c.Top3);
  if (!c.Top3B.empty()) html += RankingTable(c.Top3BLabel, c.Top3B);
  if (!c.Metrics.empty()) {
    html += "<hr style=\"border:none;border-top:1px solid #e4e6e8;margin:16px 0\">"
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">";
    for (const auto& m : c.Metrics) {
      html += fmt::format("<tr><td style=\"color:#8f959e\">{}</td><td align=\"right\"><b{}>{}</b>", H(m.Label),
                          m.Mono ? " style=\"font-family:Menlo,Consolas,monospace\"" : "", H(m.Value));
      if (!m.Muted.empty()) html += fmt::format(" <span style=\"color:#8f959e\">{}</span>", H(m.Muted));
      html += "</td></tr>";
    }
    html += "</table>";
  }
  html += fmt::format(
      "</div><div style=\"padding:12px 24px;border-top:1px solid #e4e6e8\"><table width=\"100%\"><tr>"
      "<td style=\"color:#8f959e;font-size:12px\">{}</td><td align=\"right\">",
      H(c.FooterMeta));
  if (showLogo)
    html += "<span style=\"background:#1c2526;padding:4px 9px;border-radius:5px;color:#fff;font-weight:bold;"
            "font-size:16px\">tarn<span style=\"color:#f58220\">w</span>ick</span>";
  html += fmt::format(
      "</td></tr></table><div style=\"color:#a8adb3;font-size:12px;margin-top:8px\">{}</div></div></div></body></html>",
      H(ReportText(lang, "Automated email — please do not reply.")));
  return html;
}

std::string ReportEmailSubject(const CardModel& c) {
  return fmt::format("{}｜{}｜{}", c.Brand, c.Account, c.Timestamp);
}

Status DeliverCard(const base::Webhook& w, std::string_view language, const CardModel& card,
                   const CardDelivery& how) {
  if (auto gate = ChannelGate(w); !gate) return gate;
  auto sent = SendABillCard(w, card, how.now);
  if (sent.handled) return sent.status;
  base::Dispatcher& d = how.dispatcher != nullptr ? *how.dispatcher : base::Dispatcher::Process();
  return FromSent(d.SendMsgWfd(w, RenderReportEmail(language, how.showLogo, card), "", ReportEmailSubject(card),
                               language, how.systemSmtp));
}

}  // namespace nurv::notification
