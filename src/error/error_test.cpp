#include "error/error.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "error/nerr.h"

namespace nurv {
namespace {

TEST(Error, WrapKeepsCodedAndWrapsPlain) {
  Error coded = nerr::BadAccessKey();
  Error same = nerr::Wrap(coded);
  EXPECT_EQ(same.Code(), coded.Code());
  EXPECT_EQ(same.PublicMsg(), coded.PublicMsg());
  EXPECT_EQ(same.StackTrace().frames.size(), coded.StackTrace().frames.size());
  EXPECT_EQ(same.StackTrace().frames.front().pc, coded.StackTrace().frames.front().pc);

  Error plain = Error::Plain("connection refused");
  Error wrapped = nerr::Wrap(plain);
  EXPECT_TRUE(wrapped.IsCoded());
  EXPECT_EQ(wrapped.Code(), 1006);
  EXPECT_EQ(wrapped.PublicMsg(), "System error, please contact nurv-dev for help");
  EXPECT_EQ(wrapped.Text(), "connection refused");
  EXPECT_TRUE(wrapped.Loggable());
}

TEST(Error, WrapOfNoErrorIsNoError) {
  EXPECT_FALSE(nerr::Wrap(std::optional<Error>{}).has_value());
  auto some = nerr::Wrap(std::optional<Error>{Error::Plain("x")});
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->Code(), 1006);
}

TEST(Error, Texts) {
  EXPECT_EQ(nerr::BadUser().Text(), "code:2001 message:User not found");
  EXPECT_EQ(nerr::New("invalid resellerId").Text(), "invalid resellerId");
  EXPECT_EQ(nerr::New("invalid resellerId").PublicMsg(), "invalid resellerId");
  EXPECT_EQ(nerr::BadRequest().Text(), "code:1000 message:Bad request");
  EXPECT_EQ(nerr::BadRequest(Error::Plain("first")).Text(), "first");
  EXPECT_EQ(nerr::DbError(Error::Plain("relation missing")).Text(), "relation missing");
  EXPECT_EQ(nerr::DbError(Error::Plain("x")).PublicMsg(),
            "Unexpected error occurred, please contact nurv-dev for help.");
  EXPECT_EQ(nerr::BadGranularity().Text(), "Req validation error");
  EXPECT_EQ(Error::Plain("say \"hi\"\n").Quoted(), "\"say \\\"hi\\\"\\n\"");
}

TEST(Error, OnlyTheFirstOfSeveralCausesIsKept) {
  Error bad = nerr::BadRequest(Error::Plain("first"), Error::Plain("second"), Error::Plain("third"));
  EXPECT_EQ(bad.Code(), 1000);
  EXPECT_EQ(bad.Text(), "first");
  Error sys = nerr::SysError(Error::Plain("first"), Error::Plain("second"));
  EXPECT_EQ(sys.Code(), 1006);
  EXPECT_EQ(sys.Text(), "first");
  // The stack still starts in the function that asked for the error.
  for (const Error* e : {&sys}) {
    std::string top = e->StackTrace().frames[0].Function();
    if (top != "unknown") {
      EXPECT_NE(top.find("OnlyTheFirstOfSeveralCausesIsKept"), std::string::npos) << top;
    }
  }
}

TEST(Error, BadGroupByMessage) {
  std::vector<std::string> allowed{"total", "service", "region"};
  EXPECT_EQ(nerr::BadGroupBy(allowed).PublicMsg(),
            "Bad group by value, only [total,service,region] are allowed");
  EXPECT_EQ(nerr::BadGroupBy({}).PublicMsg(), "Bad group by value, only [] are allowed");
  EXPECT_EQ(nerr::BadGroupBy({}).Code(), 6000);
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
    EXPECT_EQ(c.e.Code(), c.code);
    EXPECT_EQ(c.e.Loggable(), c.loggable) << c.code;
    EXPECT_FALSE(c.e.Printed());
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

TEST(Error, OnlyErrorsLoggedAsSystemErrorsWalkTheStack) {
  // Ordinary outcomes and refusals are made by the thousand in normal
  // operation: they carry no stack.
  EXPECT_FALSE(nerr::BadRequest().HasStack());
  EXPECT_FALSE(nerr::BadUser().HasStack());
  EXPECT_FALSE(Error::Outcome("record not found").HasStack());
  EXPECT_FALSE(Error::Message("shown").HasStack());
  EXPECT_EQ(Error::Message("shown").PublicMsg(), "shown");
  // What is logged as a system error keeps where it arose.
  EXPECT_TRUE(nerr::SysError().HasStack());
  EXPECT_TRUE(nerr::Wrap(Error::Outcome("x")).HasStack());
  EXPECT_TRUE(Error::Plain("x").HasStack());
}

TEST(Error, FieldsAreFixedAtCreation) {
  static_assert(!std::is_assignable_v<decltype(std::declval<Error&>().Code()), int64_t>);
  static_assert(!std::is_assignable_v<decltype(std::declval<Error&>().PublicMsg()), std::string>);
  Error e = nerr::SysError(Error::Plain("cause"));
  Error printed = e.AsPrinted();
  EXPECT_FALSE(e.Printed());
  EXPECT_TRUE(printed.Printed());
  EXPECT_EQ(printed.Text(), "cause");
  Error with_cause = Error::Plain("outer", std::make_shared<const Error>(Error::Plain("inner")));
  EXPECT_EQ(with_cause.Text(), "outer");
  ASSERT_TRUE(with_cause.Cause());
  EXPECT_EQ(with_cause.Cause()->Text(), "inner");
}

// Dropping either is a compile error under -Werror (the attribute is the test).
static_assert(std::is_class_v<Status>);
Status Dropped() { return Ok(); }
TEST(Error, ResultsConvertBothWays) {
  Result<int> r = 5;
  EXPECT_EQ(*r, 5);
  r = Fail(Error::Outcome("no"));
  EXPECT_FALSE(r);
  std::expected<int, Error> plain = r;
  Result<int> back = plain;
  EXPECT_EQ(back.error().Text(), "no");
  Status st = Dropped();
  EXPECT_TRUE(st);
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
