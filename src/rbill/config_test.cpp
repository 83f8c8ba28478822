#include "rbill/config.h"

#include <gtest/gtest.h>

namespace nurv::rbill {
namespace {

TEST(RbillConfig, SupportsIgnoresCaseAndLeavesAwsOut) {
  EXPECT_TRUE(Supports("tencentcloud"));
  EXPECT_TRUE(Supports("BaishanCloud"));
  EXPECT_FALSE(Supports("AWS"));
  EXPECT_FALSE(Supports(""));
  EXPECT_EQ(Configs().size(), 13u);
}

TEST(RbillConfig, InvoiceIndexOnlyWhereInvoiceDiffers) {
  for (const auto& cfg : Configs()) {
    bool same = cfg.Payment.text() == cfg.Invoice.text();
    auto specs = ResourceTopIndexSpecs(cfg);
    EXPECT_EQ(specs.size(), same ? 3u : 4u) << cfg.Key;
  }
  auto oracle = ResourceTopIndexSpecs(*FindConfig("OracleCloud"));
  ASSERT_EQ(oracle.size(), 3u);
  EXPECT_EQ(oracle[0].Name, "idx_oracle_rbill_daily_presence_v1");
  EXPECT_EQ(oracle[1].Name, "idx_oracle_rbill_monthly_currency_v1");
  EXPECT_EQ(oracle[2].Name, "idx_oracle_rbill_monthly_payment_v1");
}

TEST(RbillConfig, AzurePaymentStatement) {
  auto specs = ResourceTopIndexSpecs(*FindConfig("Azure"));
  ASSERT_EQ(specs.size(), 4u);
  auto sql = CreateIndexStatement(specs[2], "public", "azure_resource_bill_v2");
  EXPECT_EQ(sql.text(),
            "CREATE INDEX CONCURRENTLY \"idx_azure_rbill_monthly_payment_v1\" ON \"public\".\"azure_resource_bill_v2\" "
            "USING btree (user_id,account_id,timestamp,(cost+credit) DESC,nrn ASC,id ASC) INCLUDE (currency) "
            "WHERE granularity='monthly'");
  EXPECT_TRUE(sql.args().empty());
  auto daily = CreateIndexStatement(specs[0], "we\"ird", "azure_resource_bill_v2");
  EXPECT_EQ(daily.text(),
            "CREATE INDEX CONCURRENTLY \"idx_azure_rbill_daily_presence_v1\" ON \"we\"\"ird\".\"azure_resource_bill_v2\" "
            "USING btree (user_id,account_id,timestamp) WHERE granularity='daily'");
}

TEST(RbillConfig, NormalizeIndexPart) {
  EXPECT_EQ(NormalizeIndexPart("((granularity)::text = 'daily'::text)"), "granularity='daily'");
  EXPECT_EQ(NormalizeIndexPart("(cost + credit)"), "cost+credit");
  EXPECT_EQ(NormalizeIndexPart("\"timestamp\"\t\n"), "timestamp");
}

// The catalogue's view of a matching Azure payment index, changed one way
// per case.
TEST(RbillConfig, MatchesResourceIndexTable) {
  auto spec = ResourceTopIndexSpecs(*FindConfig("Azure"))[2];
  ResourceIndexState good;
  good.Found = good.Valid = good.Ready = true;
  good.Method = "btree";
  good.Columns = R"J(["user_id","account_id","\"timestamp\"","(cost + credit)","nrn","id","currency"])J";
  good.Options = "0 0 0 3 0 0";
  good.Predicate = "((granularity)::text = 'monthly'::text)";
  good.NKeys = 6;
  EXPECT_TRUE(MatchesResourceIndex(good, spec));

  struct Case {
    const char* name;
    void (*change)(ResourceIndexState&);
  };
  const Case cases[] = {
      {"method", [](ResourceIndexState& s) { s.Method = "hash"; }},
      {"predicate", [](ResourceIndexState& s) { s.Predicate = "((granularity)::text = 'daily'::text)"; }},
      {"key order", [](ResourceIndexState& s) {
         s.Columns = R"J(["account_id","user_id","timestamp","(cost + credit)","nrn","id","currency"])J";
       }},
      {"not json", [](ResourceIndexState& s) { s.Columns = "user_id"; }},
      {"no include", [](ResourceIndexState& s) {
         s.Columns = R"J(["user_id","account_id","timestamp","(cost + credit)","nrn","id"])J";
       }},
      {"ascending", [](ResourceIndexState& s) { s.Options = "0 0 0 0 0 0"; }},
      {"nulls last", [](ResourceIndexState& s) { s.Options = "0 0 0 1 0 0"; }},
      {"key count", [](ResourceIndexState& s) { s.NKeys = 7; }},
      {"options count", [](ResourceIndexState& s) { s.Options = "0 0 0 3 0"; }},
  };
  for (const auto& c : cases) {
    auto s = good;
    c.change(s);
    EXPECT_FALSE(MatchesResourceIndex(s, spec)) << c.name;
  }
}

}  // namespace
}  // namespace nurv::rbill
