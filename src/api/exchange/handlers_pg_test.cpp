#include "api/exchange/handlers.h"

#include <gtest/gtest.h>

#include <thread>

#include "api/util/api_pg_test_util.h"
#include "api/util/demo_mode.h"
#include "base/db/nurvdb_users.h"
#include "offer/offer_entry.h"
#include "platform/boot/log_entries.h"

namespace nurv::api::exchange {
namespace {

using nlohmann::json;

constexpr const char* kOverride = "/v1/nurv/exchange/override";

class ExchangeApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    offer::BootConfigE c;
    c.Enabled = true;
    c.Source = "local";
    c.DisableRefresh = true;
    auto entry = std::make_shared<offer::OfferEntry>(std::move(c), platform::StdoutLoggerEntry(), nullptr);
    ASSERT_TRUE(entry->Bootstrap());
    entries.OfferEntry = entry;
    a_ = NewUser("a@x.test").Id;
  }

  json Set(const std::string& user) {
    auto r = Json(Send("GET", "/v1/nurv/exchange", user));
    EXPECT_EQ(r["code"], 0) << r.dump();
    return r["data"];
  }
  static json Entry(const json& data, const std::string& date) {
    for (const auto& e : data["dataPlane"]["exchangeSet"]["byDate"]) {
      if (e["date"] == date) return e;
    }
    return nullptr;
  }
  static json RateOf(const json& entry, const std::string& code) {
    for (const auto& r : entry["rateList"]) {
      if (r["currencyCode"] == code) return r;
    }
    return nullptr;
  }
  std::string Stored(const std::string& user) {
    auto u = base::GetUserById(*nurv, user);
    EXPECT_TRUE(u);
    return u ? u->CurrencyOverride.text : std::string();
  }

  std::string a_;
};

TEST_F(ExchangeApi, RoutesInOrderWithGuardsAndDescriptions) {
  Serve(RegisterHandlers);
  auto routes = Routes();
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].method + " " + routes[0].path, "GET /v1/nurv/exchange");
  EXPECT_EQ(routes[1].method + " " + routes[1].path, "POST /v1/nurv/exchange/override");
  EXPECT_EQ(routes[2].method + " " + routes[2].path, "GET /v1/nurv/exchange/currencies");
  json docs = ApiDocs();
  struct Want {
    const char* path;
    const char* method;
    const char* summary;
    const char* id;
    bool guarded;
  };
  for (const auto& w : {Want{"/v1/nurv/exchange", "get", "List exchange rates", "ListExchangeRates", false},
                        Want{kOverride, "post", "Override exchange rates", "OverrideExchangeRates", true},
                        Want{"/v1/nurv/exchange/currencies", "get", "List Supported Currencies",
                             "ListSupportedCurrencies", true}}) {
    SCOPED_TRACE(w.path);
    const json& op = docs["paths"][w.path][w.method];
    EXPECT_EQ(op["summary"], w.summary);
    EXPECT_EQ(op["operationId"], w.id);
    EXPECT_EQ(op.contains("description"), w.guarded);
    EXPECT_TRUE(op["responses"]["200"].contains("schema"));
  }
  EXPECT_EQ(docs["paths"][kOverride]["post"]["parameters"][0]["schema"]["$ref"], "#/definitions/OverrideExchangeReq");
}

TEST_F(ExchangeApi, CurrenciesOfTheNewestReferenceDateInByteOrder) {
  Serve(RegisterHandlers);
  auto r = Send("GET", "/v1/nurv/exchange/currencies", a_);
  EXPECT_EQ(r.body, R"({"code":0,"data":{"dataPlane":{"currencies":["AUD","CAD","CHF","CNY","EUR","GBP","HKD",)"
                    R"("JPY","NZD","USD"]}},"error":{}})");
}

TEST_F(ExchangeApi, OverridesShowInTheSetAndItsChart) {
  Serve(RegisterHandlers);
  // Without overrides nothing is overridden.
  json before = Set(a_);
  for (const auto& e : before["dataPlane"]["exchangeSet"]["byDate"]) {
    for (const auto& r : e["rateList"]) {
      EXPECT_EQ(r["overridden"], false);
      EXPECT_EQ(r["userRate"], 0);
    }
  }

  auto first = Send("POST", kOverride, a_, R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":7}]})");
  EXPECT_EQ(first.body, R"({"code":0,"error":{}})");
  json data = Set(a_);
  json entry = Entry(data, "2024-05-31");
  ASSERT_FALSE(entry.is_null());
  EXPECT_EQ(RateOf(entry, "CNY"), json::parse(R"({"currencyCode":"CNY","rate":7.2408,"overridden":true,"userRate":7})"));
  EXPECT_EQ(RateOf(entry, "EUR")["overridden"], false);
  std::vector<std::string> dates;
  for (const auto& e : data["dataPlane"]["exchangeSet"]["byDate"]) dates.push_back(e["date"]);
  EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << "newest first";
  bool charted = false;
  for (const auto& g : data["chartPlane"]["history"]) {
    if (g["groupName"] != "CNY") continue;
    const json& m = g;  // the metrics are embedded in the group
    for (size_t i = 0; i < m["timestamps"].size(); ++i) {
      if (m["timestamps"][i].get<std::string>().starts_with("2024-05-31")) {
        EXPECT_EQ(m["values"][i], 7.24);
        charted = true;
      }
    }
  }
  EXPECT_TRUE(charted) << data["chartPlane"].dump().substr(0, 500);

  // The same date again replaces its whole list.
  EXPECT_EQ(Json(Send("POST", kOverride, a_, R"({"date":"2024-05-31","rateList":[{"currencyCode":"EUR","rateValue":0.9}]})"))["code"],
            0);
  entry = Entry(Set(a_), "2024-05-31");
  EXPECT_EQ(RateOf(entry, "CNY")["overridden"], false);
  EXPECT_EQ(RateOf(entry, "EUR"), json::parse(R"({"currencyCode":"EUR","rate":0.9215,"overridden":true,"userRate":0.9})"));
  // Another text of the same month is an entry of its own.
  EXPECT_EQ(Json(Send("POST", kOverride, a_, R"({"date":"2024-05","rateList":[{"currencyCode":"XYZ","rateValue":2}]})"))["code"],
            0);
  EXPECT_EQ(json::parse(Stored(a_)), json::parse(R"([{"date":"2024-05-31","rateList":[{"currencyCode":"EUR","rate":0.9}]},)"
                                                 R"({"date":"2024-05","rateList":[{"currencyCode":"XYZ","rate":2}]}])"));
}

TEST_F(ExchangeApi, RefusedOrEmptyOverridesStoreNothing) {
  Serve(RegisterHandlers);
  ASSERT_EQ(Json(Send("POST", kOverride, a_, R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":7}]})"))["code"],
            0);
  const std::string stored = Stored(a_);
  struct Case {
    const char* body;
    int code;
  };
  for (const auto& c : {Case{R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":0}]})", 1000},
                        Case{R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":-1}]})", 1000},
                        Case{R"({"date":"2024-05-31","rateList":[{"currencyCode":"EUR","rateValue":1},)"
                             R"({"currencyCode":"CNY","rateValue":-1}]})",
                             1000},
                        Case{R"({"date":"someday","rateList":[{"currencyCode":"CNY","rateValue":7}]})", 1000},
                        Case{R"({"date":"2024-13-01","rateList":[{"currencyCode":"CNY","rateValue":7}]})", 1000},
                        Case{R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":"7"}]})", 1000},
                        Case{R"({"date":"","rateList":[{"currencyCode":"CNY","rateValue":8}]})", 0},
                        Case{R"({"date":"2024-05-31","rateList":[]})", 0}}) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Json(Send("POST", kOverride, a_, c.body))["code"], c.code);
    EXPECT_EQ(Stored(a_), stored);
  }
}

TEST_F(ExchangeApi, ConcurrentOverridesAndAPasswordChangeAllSurvive) {
  Serve(RegisterHandlers);
  std::vector<std::thread> threads;
  for (int i = 1; i <= 8; ++i) {
    threads.emplace_back([this, i] {
      const std::string body = R"({"date":"2024-0)" + std::to_string(i) + R"(-15","rateList":[{"currencyCode":"CNY","rateValue":)" +
                               std::to_string(6 + i) + "}]}";
      EXPECT_EQ(Json(Send("POST", kOverride, a_, body))["code"], 0);
    });
  }
  threads.emplace_back([this] {
    base::User change;
    change.Id = a_;
    change.Password = "new-hash";
    EXPECT_TRUE(base::UpdateUser(*nurv, change));
  });
  for (auto& t : threads) t.join();
  auto u = base::GetUserById(*nurv, a_);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Password, "new-hash");
  auto list = u->CurrencyOverrides<base::ExchangeOverride>();
  ASSERT_TRUE(list);
  std::set<std::string> dates;
  for (const auto& o : *list) dates.insert(o.Date);
  EXPECT_EQ(dates.size(), 8u) << u->CurrencyOverride.text;
}

TEST_F(ExchangeApi, DemoModeRefusesTheOverrideOnly) {
  Serve(RegisterHandlers, /*demo=*/true);
  auto post = Send("POST", kOverride, a_, R"({"date":"2024-05-31","rateList":[{"currencyCode":"CNY","rateValue":7}]})");
  EXPECT_EQ(post.status, 403);
  EXPECT_EQ(post.body, util::kDemoRefusalBody);
  EXPECT_EQ(Stored(a_), "");
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/exchange/currencies", a_))["code"], 0);
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/exchange", a_))["code"], 0);
}

}  // namespace
}  // namespace nurv::api::exchange
