#include "base/core/markup.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

TEST(Markup, WrapsTextInTheGivenStyles) {
  EXPECT_EQ(ToGreenSpan("1.5").str(), R"(<span style="color:green">1.5</span>)");
  EXPECT_EQ(ToRedSpan("2").str(), R"(<span style="color:red">2</span>)");
  EXPECT_EQ(ToXSmallFont("a").str(), R"(<div style="font-size:12px;max-width:150px">a</div>)");
  EXPECT_EQ(ToXSmallFontBold("a").str(),
            R"(<div style="font-weight:bold;font-size:12px;max-width:150px">a</div>)");
  EXPECT_EQ(ToXXSmallFont("a").str(), R"(<div style="color:gray;font-size:10px;max-width:150px">a</div>)");
  EXPECT_EQ(ToBoldFont("a").str(), R"(<span style="font-weight:bold;font-size:14px"> a </span>)");
  EXPECT_EQ(ToXSmallFontTwo("a", "").str(), ToXSmallFont("a").str());
  EXPECT_EQ(ToXSmallFontTwo("a", "b").str(),
            R"(<div><div style="font-size:12px;max-width:150px">a</div><div style="font-size:10px">b</div></div>)");
}

TEST(Markup, PipesBecomeCommas) {
  EXPECT_EQ(ToGreenSpan("a|b|c").str(), R"(<span style="color:green">a,b,c</span>)");
  EXPECT_EQ(ToXSmallFontTwo("x|y", "p|q").str(),
            R"(<div><div style="font-size:12px;max-width:150px">x,y</div><div style="font-size:10px">p,q</div></div>)");
}

TEST(Markup, NamesFromUsersAreEscaped) {
  // An account name or tag value must not become mark-up of the report.
  EXPECT_EQ(ToXSmallFontBold(R"x(<img src=x onerror="alert('1')"> & co)x").str(),
            R"(<div style="font-weight:bold;font-size:12px;max-width:150px">)"
            R"x(&lt;img src=x onerror=&#34;alert(&#39;1&#39;)&#34;&gt; &amp; co</div>)x");
  EXPECT_EQ(ToXSmallFontTwo("<b>", "</div>").str(),
            R"(<div><div style="font-size:12px;max-width:150px">&lt;b&gt;</div><div style="font-size:10px">&lt;/div&gt;</div></div>)");
}

TEST(Markup, MarkupNestsWithoutBeingEscapedAgain) {
  Html change = Html::Trusted(R"(<span style="color:red">&#9650;</span>)") + ToRedSpan("$1,234.50");
  EXPECT_EQ(ToXSmallFont(change).str(),
            R"(<div style="font-size:12px;max-width:150px"><span style="color:red">&#9650;</span>)"
            R"(<span style="color:red">$1,234.50</span></div>)");
  Html title = ToXSmallFontBold("a&b") + ToXXSmallFont("c");
  EXPECT_EQ(Html::Trusted("<div>" + title.str() + "</div>").str(),
            R"(<div><div style="font-weight:bold;font-size:12px;max-width:150px">a&amp;b</div>)"
            R"(<div style="color:gray;font-size:10px;max-width:150px">c</div></div>)");
  EXPECT_EQ(Html::Text("<x>").str(), "&lt;x&gt;");
}

}  // namespace
}  // namespace nurv::base
