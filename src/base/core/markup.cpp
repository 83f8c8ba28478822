#include "base/core/markup.h"

#include <algorithm>

namespace nurv::base {

namespace {
std::string Cell(const HtmlArg& in) {
  std::string s = in.str();
  std::replace(s.begin(), s.end(), '|', ',');
  return s;
}

Html Wrap(std::string_view open, const HtmlArg& in, std::string_view close) {
  std::string out(open);
  out += Cell(in);
  out += close;
  return Html::Trusted(std::move(out));
}
}  // namespace

Html Html::Text(std::string_view text) { return Trusted(EscapeHtml(text)); }

Html ToGreenSpan(const HtmlArg& in) { return Wrap("<span style=\"color:green\">", in, "</span>"); }

Html ToRedSpan(const HtmlArg& in) { return Wrap("<span style=\"color:red\">", in, "</span>"); }

Html ToXSmallFont(const HtmlArg& in) {
  return Wrap("<div style=\"font-size:12px;max-width:150px\">", in, "</div>");
}

Html ToXSmallFontBold(const HtmlArg& in) {
  return Wrap("<div style=\"font-weight:bold;font-size:12px;max-width:150px\">", in, "</div>");
}

Html ToXXSmallFont(const HtmlArg& in) {
  return Wrap("<div style=\"color:gray;font-size:10px;max-width:150px\">", in, "</div>");
}

Html ToXSmallFontTwo(const HtmlArg& in1, const HtmlArg& in2) {
  if (in2.str().empty()) return ToXSmallFont(in1);
  return Html::Trusted("<div><div style=\"font-size:12px;max-width:150px\">" + Cell(in1) +
                       "</div><div style=\"font-size:10px\">" + Cell(in2) + "</div></div>");
}

Html ToBoldFont(const HtmlArg& in) {
  return Wrap("<span style=\"font-weight:bold;font-size:14px\"> ", in, " </span>");
}

}  // namespace nurv::base
