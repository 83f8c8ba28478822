// HTML mark-up of the assistant's report cells (small fonts, coloured spans).
//
// Cells hold names that come from users and clouds (account names, tag
// values), so text is escaped before it goes into mark-up: a cell built from
// text takes std::string_view and escapes &, <, >, " and '; mark-up built by
// these helpers (or written by the program itself) travels as Html and is
// placed as it is, so helpers nest: ToXSmallFont(ToGreenSpan(name)).
//
// Every helper also replaces "|" in its input by ",", because the cells end up
// in Markdown tables where "|" separates columns.
//
// All functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/round.h"

namespace nurv::base {

// Mark-up that is safe to place in an HTML document as it is.
class Html {
 public:
  Html() = default;
  // Text content, escaped.
  static Html Text(std::string_view text);
  // Mark-up the program wrote itself; never outside input.
  static Html Trusted(std::string markup) {
    Html h;
    h.s_ = std::move(markup);
    return h;
  }

  const std::string& str() const { return s_; }
  bool empty() const { return s_.empty(); }

  Html& operator+=(const Html& o) {
    s_ += o.s_;
    return *this;
  }
  friend Html operator+(Html a, const Html& b) { return a += b; }
  bool operator==(const Html&) const = default;

 private:
  std::string s_;
};

using common::EscapeHtml;

// The input of a mark-up helper: text (escaped) or mark-up (as it is).
// Implicit, so that callers pass text and Html alike.
class HtmlArg {
 public:
  HtmlArg(std::string_view text) : s_(EscapeHtml(text)) {}
  HtmlArg(const char* text) : HtmlArg(std::string_view(text)) {}
  HtmlArg(const std::string& text) : HtmlArg(std::string_view(text)) {}
  HtmlArg(const Html& html) : s_(html.str()) {}
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// <span style="color:green">in</span>
Html ToGreenSpan(const HtmlArg& in);
// <span style="color:red">in</span>
Html ToRedSpan(const HtmlArg& in);
// <div style="font-size:12px;max-width:150px">in</div>
Html ToXSmallFont(const HtmlArg& in);
// <div style="font-weight:bold;font-size:12px;max-width:150px">in</div>
Html ToXSmallFontBold(const HtmlArg& in);
// <div style="color:gray;font-size:10px;max-width:150px">in</div>
Html ToXXSmallFont(const HtmlArg& in);
// ToXSmallFont(in1) when in2 is empty; else both lines in one div, the second
// at 10px.
Html ToXSmallFontTwo(const HtmlArg& in1, const HtmlArg& in2);
// <span style="font-weight:bold;font-size:14px"> in </span>
Html ToBoldFont(const HtmlArg& in);

}  // namespace nurv::base
