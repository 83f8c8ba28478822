#include "notification/card_render.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "notification/report_text.h"

namespace nurv::notification {

namespace {

using Json = nlohmann::ordered_json;
using Escape = std::string (*)(std::string_view);

constexpr std::string_view kIdeoSpace = "\u3000";

std::string MetaLine(const CardModel& c, Escape esc, bool withBrand) {
  std::vector<std::string> parts;
  if (withBrand) parts.push_back(c.Brand);
  for (const auto* f : {&c.Account, &c.AccountType, &c.Timestamp, &c.GroupLabel})
    parts.push_back(f->empty() ? "" : esc(*f));
  return JoinNonEmpty(" · ", parts);
}

struct ChangeSplit {
  std::string arrow, amount;
};

ChangeSplit Split(std::string_view change) {
  const auto p = change.find(" (");
  if (p == std::string_view::npos) return {std::string(change), ""};
  return {std::string(change.substr(0, p)), std::string(change.substr(p + 1))};
}

struct Ranking {
  const std::string* label;
  const std::vector<CardTop3>* rows;
};

std::vector<Ranking> Rankings(const CardModel& c) {
  std::vector<Ranking> out;
  if (!c.Top3.empty()) out.push_back({&c.Top3Label, &c.Top3});
  if (!c.Top3B.empty()) out.push_back({&c.Top3BLabel, &c.Top3B});
  return out;
}

std::string Grey(std::string_view x) { return fmt::format("<font color=#8f959e>{}</font>", x); }

Json Md(std::string content, std::string_view align = "", std::string_view size = "") {
  Json j = {{"tag", "markdown"}, {"content", std::move(content)}};
  if (!align.empty()) j["text_align"] = align;
  if (!size.empty()) j["text_size"] = size;
  return j;
}

Json Columns(Json left, Json right, int a, int b) {
  auto col = [](Json el, int w) {
    return Json{{"tag", "column"}, {"width", "weighted"}, {"weight", w}, {"vertical_align", "center"},
                {"elements", Json::array({std::move(el)})}};
  };
  return Json{{"tag", "column_set"},
              {"flex_mode", "none"},
              {"columns", Json::array({col(std::move(left), a), col(std::move(right), b)})}};
}

std::string Replace(std::string s, std::string_view from, std::string_view to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

std::string EscapeMarkdownText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\\': case '`': case '*': case '_': case '~': case '[': case ']': case '#': case '|':
        out += '\\';
        out += ch;
        break;
      case '\n': case '\r': out += ' '; break;
      default: out += ch;
    }
  }
  return out;
}

std::string EscapeSlackText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::pair<std::string, std::string> RenderDingTalkCard(const CardModel& c) {
  std::string pay = Grey(c.HeroLabel);
  if (!c.Change.empty()) {
    auto [arrow, amount] = Split(c.Change);
    const char* colour = c.ChangeDir == "up" ? "#e24b4a" : c.ChangeDir == "down" ? "#3cb371" : nullptr;
    if (colour != nullptr) arrow = fmt::format("<font color={}>{}</font>", colour, arrow);
    std::string piece = c.ChangeLabel + " " + arrow;
    if (!amount.empty()) piece += " " + Grey(amount);
    pay += " · " + piece;
  }
  std::string text = fmt::format("{}\n\n# {}\n\n{}", Grey(MetaLine(c, EscapeMarkdownText, false)), c.Hero, pay);
  for (const auto& r : Rankings(c)) {
    text += "\n\n---\n\n" + fmt::format("> **{}**\n", *r.label);
    int i = 0;
    for (const auto& row : *r.rows)
      text += fmt::format("> {}. {}{}\t **{}** · {}\n", ++i, EscapeMarkdownText(row.Name), kIdeoSpace, row.Payment,
                          row.Pct);
  }
  text += "\n\n---\n\n";
  std::vector<std::string> lines;
  for (const auto& m : c.Metrics) {
    std::string line = m.Mono ? fmt::format("{} \t {}", Grey(m.Label), m.Value)
                              : fmt::format("{} \t **{}**", Grey(m.Label), m.Value);
    if (!m.Muted.empty()) line += " " + Grey(m.Muted);
    lines.push_back(std::move(line));
  }
  text += JoinNonEmpty("  \n", lines);
  return {fmt::format("{} {}", c.Brand, c.Hero), text};
}

std::string RenderLarkCard(const CardModel& c) {
  std::string pay = c.HeroLabel;
  if (!c.Change.empty()) {
    auto [arrow, amount] = Split(c.Change);
    if (c.ChangeDir == "up" || c.ChangeDir == "down")
      arrow = fmt::format("<text_tag color='{}'>{}</text_tag>", c.ChangeDir == "up" ? "red" : "green", arrow);
    std::string piece = c.ChangeLabel + " " + arrow;
    if (!amount.empty()) piece += " " + amount;
    pay += " · " + piece;
  }
  Json els = Json::array();
  const Json hr = {{"tag", "hr"}};
  els.push_back(Md(MetaLine(c, EscapeMarkdownText, false), "", "notation"));
  els.push_back(Md("**" + c.Hero + "**", "", "heading-1"));
  els.push_back(Md(pay));
  els.push_back(hr);
  const auto rankings = Rankings(c);
  for (const auto& r : rankings) {
    els.push_back(Md("**" + *r.label + "**", "", "notation"));
    int i = 0;
    for (const auto& row : *r.rows)
      els.push_back(Columns(Md(fmt::format("{}. {}", ++i, EscapeMarkdownText(row.Name))),
                            Md(fmt::format("**{}** · {}", row.Payment, row.Pct), "right"), 3, 2));
  }
  if (!rankings.empty()) els.push_back(hr);
  for (const auto& m : c.Metrics) {
    std::string value = m.Mono ? m.Value : "**" + m.Value + "**";
    if (!m.Muted.empty()) value += " " + m.Muted;
    els.push_back(Columns(Md(m.Label, "", "notation"), Md(std::move(value), "right"), 1, 1));
  }
  els.push_back(hr);
  els.push_back({{"tag", "note"}, {"elements", Json::array({{{"tag", "plain_text"}, {"content", c.FooterMeta}}})}});
  const char* tmpl = c.ChangeDir == "up" ? "red" : c.ChangeDir == "down" ? "green" : "blue";
  Json card = {{"config", {{"wide_screen_mode", true}}},
               {"header", {{"template", tmpl}, {"title", {{"tag", "plain_text"}, {"content", c.Brand}}}}},
               {"elements", std::move(els)}};
  return card.dump();
}

std::string RenderSlackCard(const CardModel& c) {
  auto mrkdwn = [](std::string text) { return Json{{"type", "mrkdwn"}, {"text", std::move(text)}}; };
  const std::string change = Replace(Replace(c.Change, "⬇", "↓"), "🔺", "↑");
  std::string pay = c.HeroLabel;
  if (!c.Change.empty()) pay += fmt::format(" · {} {}", c.ChangeLabel, change);
  Json blocks = Json::array();
  blocks.push_back({{"type", "context"}, {"elements", Json::array({mrkdwn(MetaLine(c, EscapeSlackText, true))})}});
  blocks.push_back({{"type", "header"}, {"text", {{"type", "plain_text"}, {"text", c.Hero}}}});
  blocks.push_back({{"type", "section"}, {"text", mrkdwn(pay)}});
  const Json divider = {{"type", "divider"}};
  for (const auto& r : Rankings(c)) {
    std::vector<std::string> lines = {"*" + *r.label + "*"};
    int i = 0;
    for (const auto& row : *r.rows)
      lines.push_back(fmt::format("{}. {}  *{}* · {}", ++i, EscapeSlackText(row.Name), row.Payment, row.Pct));
    blocks.push_back(divider);
    blocks.push_back({{"type", "section"}, {"text", mrkdwn(JoinNonEmpty("\n", lines))}});
  }
  blocks.push_back(divider);
  std::vector<std::string> lines;
  for (const auto& m : c.Metrics) {
    std::string line = m.Mono ? fmt::format("*{}*{}`{}`", m.Label, kIdeoSpace, m.Value)
                              : fmt::format("*{}*{}{}", m.Label, kIdeoSpace, m.Value);
    if (!m.Muted.empty()) line += " " + m.Muted;
    lines.push_back(std::move(line));
  }
  blocks.push_back({{"type", "section"}, {"text", mrkdwn(JoinNonEmpty("\n", lines))}});
  blocks.push_back({{"type", "context"}, {"elements", Json::array({mrkdwn(EscapeSlackText(c.FooterMeta))})}});
  const char* colour = c.ChangeDir == "up" ? "#e24b4a" : c.ChangeDir == "down" ? "#34b368" : "#4b7bec";
  Json msg = {{"text", fmt::format("{} {} ({} {})", c.Brand, c.Hero, c.ChangeLabel, c.Change)},
              {"attachments", Json::array({{{"color", colour}, {"blocks", std::move(blocks)}}})}};
  return msg.dump();
}

std::string RenderWeChatMarkdown(const CardModel& c) {
  std::string text =
      fmt::format("**{}**\n{}\n\n## {}\n{}", c.Brand, MetaLine(c, EscapeMarkdownText, false), c.Hero, c.HeroLabel);
  if (!c.Change.empty()) text += fmt::format(" · {} {}", c.ChangeLabel, c.Change);
  for (const auto& r : Rankings(c)) {
    text += fmt::format("\n\n**{}**\n", *r.label);
    int i = 0;
    for (const auto& row : *r.rows)
      text += fmt::format("> {}. {}{}**{}** · {}\n", ++i, EscapeMarkdownText(row.Name), kIdeoSpace, row.Payment,
                          row.Pct);
  }
  text += "\n";
  for (const auto& m : c.Metrics) {
    text += fmt::format("\n**{}**{}{}", m.Label, kIdeoSpace, m.Value);
    if (!m.Muted.empty()) text += " " + m.Muted;
  }
  text += "\n\n" + EscapeMarkdownText(c.FooterMeta);
  return text;
}

std::vector<DailyPoint> DailyChartPoints(const base::ABillList& daily) {
  std::vector<const base::ABill*> sorted;
  for (const auto& b : daily) sorted.push_back(&b);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const base::ABill* a, const base::ABill* b) { return a->Bill.Timestamp < b->Bill.Timestamp; });
  std::vector<DailyPoint> points;
  for (const auto* b : sorted) {
    const std::string& ts = b->Bill.Timestamp;
    const double v = b->Bill.NoData || !b->Bill.Payment.Curr ? 0 : b->Bill.Payment.Curr->Total;
    points.push_back({ts.size() >= 10 ? ts.substr(5) : ts, v});
  }
  return points;
}

std::string DailySparkline(const std::vector<DailyPoint>& points) {
  std::vector<double> values;
  for (const auto& p : points) values.push_back(p.Value);
  return Sparkline(values);
}

}  // namespace nurv::notification
