// Delivery of a report card: the channel gate, the four chat renderers with
// their senders, and the report e-mail.
#pragma once

#include <string>
#include <string_view>

#include "base/delivery/channel.h"
#include "notification/card_model.h"

namespace nurv::notification {

// The five channel types a report can go to; any other fails with
// "unsupported webhook type".
Status ChannelGate(const base::Webhook& w);

struct CardSent {
  bool handled = false;  // a chat type: rendered and sent
  Status status;
};
// Renders the card for a chat channel and sends it once (no retries).
CardSent SendABillCard(const base::Webhook& w, const CardModel& card, const base::WallClock& now = {});

// The HTML of the report e-mail; every value is escaped.
std::string RenderReportEmail(std::string_view language, bool showLogo, const CardModel& card);
// Subject "Brand｜Account｜Timestamp".
std::string ReportEmailSubject(const CardModel& card);

// Where a card goes out: the chat senders, or the retrying dispatch for e-mail.
struct CardDelivery {
  base::Dispatcher* dispatcher = nullptr;  // null: the process's
  base::SmtpSource systemSmtp;
  bool showLogo = true;
  base::WallClock now;
};
// The gate, then the chat card or the report e-mail in the language.
Status DeliverCard(const base::Webhook& w, std::string_view language, const CardModel& card,
                   const CardDelivery& how);

}  // namespace nurv::notification
