#include "base/contract/provider_registry.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include "api/util/responder.h"
#include "base/contract/api_envelope.h"
#include "base/contract/fake/fake_provider.h"
#include "base/core/req_meta.h"
#include "platform/boot/event.h"

namespace nurv::base {
namespace {

constexpr std::string_view kDoc = R"(
index: 30
name: Probe
source: API
version: v1
groups: ["total", "vtag"]
)";

TEST(ProviderRegistry, LaterRegistrationWinsAndDisabledAdaptersLeaveAtInit) {
  ASSERT_TRUE(ListProviders().empty());
  auto first = FakeProvider::FromYaml(kDoc);
  auto second = FakeProvider::FromYaml(kDoc);
  auto other = FakeProvider::Of("tencent");
  ASSERT_TRUE(first && second && other);
  Register(first);
  Register(second);
  Register(other);
  EXPECT_EQ(GetProvider("Probe"), second);
  EXPECT_EQ(GetProvider("TencentCloud"), other);
  EXPECT_EQ(GetProvider(""), nullptr);
  EXPECT_EQ(GetProvider("tencentcloud"), nullptr);

  // The listing is a copy.
  auto copy = ListProviders();
  copy.clear();
  EXPECT_EQ(ListProviders().size(), 2u);

  // The Tencent section disables its adapter; the probe has no section.
  InitProviders(YAML::Load("tencentcloud: {enabled: false}\nprobe: {enabled: true}"), nullptr, nullptr, nullptr);
  EXPECT_EQ(other->CountOf("Init"), 1u);
  EXPECT_EQ(second->CountOf("Init"), 1u);
  EXPECT_EQ(first->CountOf("Init"), 0u);
  EXPECT_EQ(GetProvider("TencentCloud"), nullptr);
  EXPECT_EQ(GetProvider("Probe"), second);

  UnRegister("Probe");
  UnRegister("Probe");  // nothing left: no effect
  EXPECT_TRUE(ListProviders().empty());
}

class NoDefinition : public Provider {
 public:
  const Def* GetDef() const override { return nullptr; }
  void Init(const YAML::Node&, const std::shared_ptr<NurvDB>&, const std::shared_ptr<offer::OfferEntry>&,
            KeyRing*) override {}
};

TEST(ProviderRegistry, AdapterWithoutDefinitionIsSkipped) {
  Register(std::make_shared<NoDefinition>());
  Register(nullptr);
  EXPECT_TRUE(ListProviders().empty());
}

TEST(ProviderRegistry, ScopedProviderRestoresWhatWasThere) {
  auto outer = FakeProvider::Of("AWS");
  auto inner = FakeProvider::Of("aws");
  {
    ScopedProvider a(outer);
    {
      ScopedProvider b(inner);
      EXPECT_EQ(GetProvider("AWS"), inner);
    }
    EXPECT_EQ(GetProvider("AWS"), outer);
  }
  EXPECT_EQ(GetProvider("AWS"), nullptr);
}

TEST(ProviderRegistry, UnservedOperationAnswersThroughTheResponder) {
  auto fake = FakeProvider::Of("CustomCloud");
  ScopedProvider registered(fake);
  auto ctx = http::Context::Recorder();
  auto sink = std::make_shared<spdlog::logger>("request");
  ctx->SetTrace(sink, std::make_shared<platform::Event>("POST /"), "nurv", "HttpServerEntry");
  api::util::Serve<Envelope<std::optional<ABillList>>>(
      *ctx, [&](api::util::Responder& r, Envelope<std::optional<ABillList>>& resp) {
        ReqMeta meta;
        Account account;
        account.Id = "account1";
        account.Type = "CustomCloud";
        auto bills = GetProvider(account.Type)->ListBills(meta, account, ListABillReq{});
        if (!bills) return r.Observe(bills.error());
        resp.Data = std::move(*bills);
      });
  EXPECT_EQ(ctx->ResponseBody(), R"({"code":5000,"data":null,"error":{"message":"Billing not supported"}})");
  ASSERT_EQ(fake->CountOf("ListBills"), 1u);
  EXPECT_EQ(fake->CallsOf("ListBills")[0].AccountId, "account1");
}

}  // namespace
}  // namespace nurv::base
