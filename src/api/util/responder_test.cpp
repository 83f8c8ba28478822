#include "api/util/responder.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <stdexcept>

#include "api/util/http_context.h"
#include "error/nerr.h"
#include "platform/boot/event.h"

namespace nurv::api::util {
namespace {

struct Payload {
  std::string Name;
  static void Describe(common::RecordBuilder<Payload>& b) { NURV_FIELD(b, Name, "name"); }
};

struct PayloadResp {
  int64_t Code = 0;
  Payload Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<PayloadResp>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Data, "data");
    NURV_FIELD(b, Error, "error");
  }
};

// A request whose log lines are kept.
struct Request {
  std::ostringstream log;
  std::unique_ptr<http::Context> ctx = http::Context::Recorder();
  std::shared_ptr<platform::Event> event = std::make_shared<platform::Event>("GET /");
  Request() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    sink->set_pattern("%v");
    ctx->SetTrace(std::make_shared<spdlog::logger>("request", sink), event, "nurv", "HttpServerEntry");
  }
};

TEST(Responder, AnswersEveryOutcomeWithTheEnvelope) {
  struct Case {
    const char* name;
    std::function<void(Responder&, PayloadResp&)> body;
    const char* answer;
    const char* log;  // a text the request log holds ("" for none expected)
  };
  const Case cases[] = {
      {"success", [](Responder&, PayloadResp& resp) { resp.Data.Name = "x"; },
       R"({"code":0,"data":{"name":"x"},"error":{}})", ""},
      {"coded failure", [](Responder& r, PayloadResp&) { r.Observe(nerr::BadUser()); },
       R"({"code":2001,"data":{"name":""},"error":{"message":"User not found"}})", ""},
      {"plain failure", [](Responder& r, PayloadResp&) { r.Observe(Error::Plain("driver: connection reset")); },
       R"({"code":1006,"data":{"name":""},"error":{"message":"System error, please contact nurv-dev for help"}})",
       "driver: connection reset"},
      {"second report wins",
       [](Responder& r, PayloadResp&) {
         r.Observe(nerr::BadUser());
         r.Observe(nerr::BadAccountId());
       },
       R"({"code":3000,"data":{"name":""},"error":{"message":"Bad account id"}})", ""},
      {"crash with a non-error value", [](Responder&, PayloadResp&) { throw 42; },
       R"({"code":1006,"data":{"name":""},"error":{"message":"System error, please contact nurv-dev for help"}})",
       "panic occurred: code:1006 message:System error, please contact nurv-dev for help\n"},
      {"crash with a coded error", [](Responder&, PayloadResp&) { throw nerr::BadAccount(); },
       R"({"code":3003,"data":{"name":""},"error":{"message":"Account does not exist"}})",
       "panic occurred: code:3003 message:Account does not exist\n"},
      {"crash with an exception",
       [](Responder&, PayloadResp& resp) {
         resp.Data.Name = "half";
         throw std::runtime_error("index out of range");
       },
       R"({"code":1006,"data":{"name":"half"},"error":{"message":"System error, please contact nurv-dev for help"}})",
       "panic occurred: index out of range\n"},
  };
  for (const auto& c : cases) {
    Request req;
    Serve<PayloadResp>(*req.ctx, c.body);
    EXPECT_EQ(req.ctx->ResponseStatus(), 200) << c.name;
    EXPECT_EQ(req.ctx->ResponseBody(), c.answer) << c.name;
    if (*c.log) {
      EXPECT_NE(req.log.str().find(c.log), std::string::npos) << c.name << ": " << req.log.str();
    }
  }
}

TEST(Responder, CrashLogCarriesTheStackAndTheEvent) {
  Request req;
  Serve<PayloadResp>(*req.ctx, [](Responder&, PayloadResp&) { throw 1; });
  std::string log = req.log.str();
  auto nl = log.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_GT(log.size(), nl + 1) << "a stack dump follows the first line";
  EXPECT_EQ(req.event->ErrorCount(), 1u);
}

TEST(Responder, WritesNothingAfterAnAnswerOfItsOwn) {
  Request req;
  Serve<PayloadResp>(*req.ctx, [&](Responder&, PayloadResp&) {
    req.ctx->WriteBytes(200, "text/csv", "a,b\n1,2\n");
    throw std::runtime_error("after the file");
  });
  EXPECT_EQ(req.ctx->ResponseBody(), "a,b\n1,2\n");
  EXPECT_EQ(req.ctx->ResponseHeader("Content-Type"), "text/csv");
  EXPECT_NE(req.log.str().find("panic occurred: after the file"), std::string::npos);
}

TEST(HttpContextAdapter, ReadsTheRequestAndWritesTheAnswer) {
  http::Context::Request r;
  r.method = "GET";
  r.path = "/x";
  r.headers = {{"X-Rbac-Access-ID", "grant-1"}};
  http::Context ctx(std::move(r));
  auto adapted = AdaptHttpContext(ctx);
  EXPECT_EQ(adapted->Header("x-rbac-access-id"), "grant-1");
  EXPECT_EQ(adapted->Token(), nullptr);
  ctx.SetToken(platform::VerifiedToken{"t", "{}", R"({"uid":"u"})"});
  ASSERT_NE(adapted->Token(), nullptr);
  EXPECT_EQ(adapted->Token()->claims_json, R"({"uid":"u"})");
  EXPECT_NE(adapted->SharedCursor(), nullptr);

  EXPECT_FALSE(adapted->Written());
  adapted->SetHeader("X-A", "1");
  adapted->SetStatus(202);
  adapted->Write("ab");
  adapted->Write("cd");
  EXPECT_TRUE(adapted->Written());
  EXPECT_EQ(ctx.ResponseStatus(), 202);
  EXPECT_EQ(ctx.ResponseBody(), "abcd");
  EXPECT_EQ(ctx.ResponseHeader("X-A"), "1");
}

}  // namespace
}  // namespace nurv::api::util
