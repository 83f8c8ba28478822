// Renderers of a report card for the chat channels, and the trend sparkline
// of the account-bill cards. Names and other values that come from users or
// clouds are escaped for each channel's mark-up; the mark-up the renderer
// writes itself is kept. Pure functions; they never fail.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/model/abill_list.h"
#include "notification/card_model.h"

namespace nurv::notification {

// (title, markdown text) for a DingTalk markdown message.
std::pair<std::string, std::string> RenderDingTalkCard(const CardModel& card);
// The interactive card document, as JSON text.
std::string RenderLarkCard(const CardModel& card);
// The incoming-webhook message ("text" and one coloured attachment of
// blocks), as JSON text.
std::string RenderSlackCard(const CardModel& card);
std::string RenderWeChatMarkdown(const CardModel& card);

struct DailyPoint {
  std::string Label;
  double Value = 0;
};
// One point per daily bill, by timestamp ascending (the input unchanged).
std::vector<DailyPoint> DailyChartPoints(const base::ABillList& daily);
std::string DailySparkline(const std::vector<DailyPoint>& points);

// Escaping of outside text for the channels' mark-up.
std::string EscapeMarkdownText(std::string_view text);
std::string EscapeSlackText(std::string_view text);

}  // namespace nurv::notification
