#include "error/error.h"

#include <gtest/gtest.h>

#include "error/nerr.h"

namespace nurv {
namespace {

TEST(Error, WrapKeepsCodedAndWrapsPlain) {
  Error coded = nerr::BadAccount();
  Error same = nerr::Wrap(coded);
  EXPECT_EQ(same.Code, 3003);
  EXPECT_EQ(same.PublicMsg, "Account does not exist");
  EXPECT_EQ(same.StackTrace().frames.size(), coded.StackTrace().frames.size());
  EXPECT_EQ(same.StackTrace().frames.front().pc, coded.StackTrace().frames.front().pc);

  Error plain = Error::Plain("connection refused");
  Error wrapped = nerr::Wrap(plain);
  EXPECT_TRUE(wrapped.IsCoded());
  EXPECT_EQ(wrapped.Code, 1006);
  EXPECT_EQ(wrapped.PublicMsg, "System error, please contact nurv-dev for help");
  EXPECT_EQ(wrapped.Text(), "connection refused");
  EXPECT_TRUE(wrapped.Loggable);
}

TEST(Error, WrapOfNoErrorIsNoError) {
  EXPECT_FALSE(nerr::Wrap(std::optional<Error>{}).has_value());
  auto some = nerr::Wrap(std::optional<Error>{Error::Plain("x")});
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->Code, 1006);
}

TEST(Error, Texts) {
  EXPECT_EQ(nerr::BadUser().Text(), "code:2001 message:User not found");
  EXPECT_EQ(nerr::New("invalid resellerId").Text(), "invalid resellerId");
  EXPECT_EQ(nerr::New("invalid resellerId").PublicMsg, "invalid resellerId");
  EXPECT_EQ(nerr::BadRequest().Text(), "code:1000 message:Bad request");
  EXPECT_EQ(nerr::BadRequest(Error::Plain("first")).Text(), "first");
  EXPECT_EQ(nerr::DbError(Error::Plain("relation missing")).Text(), "relation missing");
  EXPECT_EQ(nerr::DbError(Error::Plain("x")).PublicMsg,
            "Unexpected error occurred, please contact nurv-dev for help.");
  EXPECT_EQ(nerr::BadGranularity().Text(), "Req validation error");
  EXPECT_EQ(Error::Plain("say \"hi\"\n").Quoted(), "\"say \\\"hi\\\"\\n\"");
}

TEST(Error, OnlyTheFirstOfSeveralCausesIsKept) {
  Error bad = nerr::BadRequest(Error::Plain("first"), Error::Plain("second"), Error::Plain("third"));
  EXPECT_EQ(bad.Code, 1000);
  EXPECT_EQ(bad.Text(), "first");
  Error sys = nerr::SysError(Error::Plain("first"), Error::Plain("second"));
  EXPECT_EQ(sys.Code, 1006);
  EXPECT_EQ(sys.Text(), "first");
  // The stack still starts in the function that asked for the error.
  for (const Error* e : {&bad, &sys}) {
    std::string top = e->StackTrace().frames[0].Function();
    if (top != "unknown") {
      EXPECT_NE(top.find("OnlyTheFirstOfSeveralCausesIsKept"), std::string::npos) << top;
    }
  }
}

TEST(Error, BadGroupByMessage) {
  std::vector<std::string> allowed{"total", "service", "region"};
  EXPECT_EQ(nerr::BadGroupBy(allowed).PublicMsg,
            "Bad group by value, only [total,service,region] are allowed");
  EXPECT_EQ(nerr::BadGroupBy({}).PublicMsg, "Bad group by value, only [] are allowed");
  EXPECT_EQ(nerr::BadGroupBy({}).Code, 6000);
}

TEST(Error, LoggableFlags) {
  struct Case {
    Error e;
    int64_t code;
    bool loggable;
  };
  const Case cases[] = {
      {nerr::BadRequest(), 1000, false},       {nerr::BadTime(), 1002, false},
      {nerr::SysError(), 1006, true},          {nerr::BadGranularity(), 1007, true},
      {nerr::MissingJwt(), 2000, false},       {nerr::UserDisabled(), 2014, false},
      {nerr::PasswordChangeRequired(), 2017, false},
      {nerr::BadAccessKey(), 3001, true},      {nerr::BadCredential(), 3004, true},
      {nerr::DupUnitName(), 4007, false},      {nerr::DiscountNotSupported(), 5004, false},
      {nerr::BadDiscountId(), 8001, false},    {nerr::BadJob(), 10000, false},
      {nerr::RbacUserAlreadyExists(), 12006, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.Code, c.code);
    EXPECT_EQ(c.e.Loggable, c.loggable) << c.code;
    EXPECT_FALSE(c.e.Printed);
  }
}

TEST(Error, StackRenderings) {
  Error e = nerr::SysError(Error::Plain("disk full"));
  EXPECT_TRUE(e.HasStack());
  EXPECT_LE(e.StackTrace().frames.size(), 32u);
  // The detailed form starts with the cause's own rendering.
  EXPECT_EQ(e.Detailed().rfind("disk full", 0), 0u);
  // Without a cause and without a stack the detailed form is "<nil>".
  Error bare;
  EXPECT_EQ(bare.StackTrace().frames.size(), 0u);
}

TEST(Error, UnknownFrame) {
  Frame f{0};
  EXPECT_EQ(f.Base(), "unknown");
  EXPECT_EQ(f.ShortName(), "unknown");
  EXPECT_EQ(f.Text(), "unknown");
  EXPECT_EQ(f.Line(), 0);
}

TEST(Error, PathBaseAndFuncName) {
  EXPECT_EQ(PathBase(""), ".");
  EXPECT_EQ(PathBase("/"), "/");
  EXPECT_EQ(PathBase("///"), "/");
  EXPECT_EQ(PathBase("a/b/c.cpp"), "c.cpp");
  EXPECT_EQ(PathBase("a/b/"), "b");
  EXPECT_EQ(FuncName("github.com/x/pkg.(*T).Method"), "(*T).Method");
  EXPECT_EQ(FuncName("plain"), "plain");
}

}  // namespace
}  // namespace nurv
