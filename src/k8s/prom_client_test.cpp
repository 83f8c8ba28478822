#include "k8s/prom_client.h"

#include <gtest/gtest.h>

#include <cmath>

#include "http/server.h"

namespace nurv::k8s {
namespace {

// A fake Prometheus HTTP API on 127.0.0.1, served by our own server.
class PromClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    router_->GET("/api/v1/query", [this](http::Context& ctx) {
      last_query_ = ctx.Query("query");
      last_auth_ = ctx.Header("Authorization");
      const std::string& q = last_query_;
      if (q == "up") {
        ctx.WriteString(200, R"({"status":"success","data":{"resultType":"vector","result":[)"
                             R"({"metric":{"job":"a"},"value":[1700000000.5,"1"]},)"
                             R"({"metric":{"job":"b"},"value":[1700000000.5,"NaN"]},)"
                             R"({"metric":{},"value":[1700000000.5,"+Inf"]}]}})");
      } else if (q == "scalar(1)") {
        ctx.WriteString(200, R"({"status":"success","data":{"resultType":"scalar","result":[1700000000,"1"]}})");
      } else {
        ctx.WriteString(400, R"({"status":"error","errorType":"bad_data","error":"parse error"})");
      }
    });
    router_->GET("/api/v1/query_range", [this](http::Context& ctx) {
      range_args_ = ctx.Query("start") + "/" + ctx.Query("end") + "/" + ctx.Query("step");
      ctx.WriteString(200, R"({"status":"success","data":{"resultType":"matrix","result":[)"
                           R"({"metric":{"pod":"p"},"values":[[100,"1.5"],[400,"-Inf"]]}]}})");
    });
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override { server_->Shutdown(std::chrono::seconds(5)); }
  PromClient Client(std::string token = "") {
    return PromClient({base_ + "/", std::move(token), std::chrono::seconds(10), false});
  }

  std::shared_ptr<http::Router> router_ = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  std::string base_;
  std::string last_query_, last_auth_, range_args_;
};

TEST_F(PromClientTest, VectorsMatricesAndErrors) {
  auto c = Client("tok");
  auto v = c.Query("up");
  ASSERT_TRUE(v) << v.error().Text();
  ASSERT_EQ(v->size(), 3u);
  EXPECT_EQ((*v)[0].Labels.at("job"), "a");
  EXPECT_EQ((*v)[0].Value, 1);
  EXPECT_TRUE(std::isnan((*v)[1].Value));
  EXPECT_TRUE(std::isinf((*v)[2].Value) && (*v)[2].Value > 0);
  EXPECT_EQ(last_auth_, "Bearer tok");

  auto scalar = c.Query("scalar(1)");
  ASSERT_FALSE(scalar);
  EXPECT_EQ(scalar.error().Text(), "prometheus: result type scalar, want vector");

  auto bad = c.Query("sum(rate(x{a=\"b c\"}[5m]))");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "prometheus: bad_data: parse error");
  EXPECT_EQ(last_query_, "sum(rate(x{a=\"b c\"}[5m]))");  // travelled intact

  auto m = c.QueryRange("rate(x[5m])", 100, 400, std::chrono::seconds(300));
  ASSERT_TRUE(m) << m.error().Text();
  EXPECT_EQ(range_args_, "100/400/300");
  ASSERT_EQ(m->size(), 1u);
  ASSERT_EQ((*m)[0].Points.size(), 2u);
  EXPECT_EQ((*m)[0].Points[0], (MetricPoint{100, 1.5}));
  EXPECT_TRUE(std::isinf((*m)[0].Points[1].V) && (*m)[0].Points[1].V < 0);
}

TEST(PromAnswer, RefusesMalformedAnswers) {
  EXPECT_FALSE(ParsePromAnswer("nope", "vector"));
  EXPECT_FALSE(ParsePromAnswer(R"({"status":"success","data":{"resultType":"vector","result":[{"value":[1,2]}]}})",
                               "vector"));
  EXPECT_FALSE(ParsePromAnswer(R"({"status":"success","data":{"resultType":"matrix","result":[{"values":[[1,"x"]]}]}})",
                               "matrix"));
  EXPECT_FALSE(ParsePromAnswer(R"({"status":"success","data":{"resultType":"vector","result":[]}})", "matrix"));
  auto empty = ParsePromAnswer(R"({"status":"success","data":{"resultType":"vector","result":[]}})", "vector");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(PromAnswer, GuardedClientRefusesLoopback) {
  PromClient c({"http://127.0.0.1:1", "", std::chrono::seconds(5), true});
  EXPECT_FALSE(c.Query("up"));
}

}  // namespace
}  // namespace nurv::k8s
