#include <gtest/gtest.h>

#include "base/alloc/ubill_anomaly.h"

namespace nurv::base {
namespace {

Bill Period(const char* ts) {
  Bill b;
  b.Granularity = "monthly";
  b.Timestamp = ts;
  b.Currency = "CNY";
  b.Price.emplace().Total = 1.123456789;
  return b;
}

TEST(UBillAnomaly, WrittenFlatWithoutTheChildren) {
  UBillAnomaly a;
  a.Id = "u1";
  a.ShortName = "web";
  a.FullName = "root/web";
  a.RulesetId = "rs";
  a.RulesetName = "main";
  a.GroupBy = "service";
  a.RbacAccessId = "g1";
  a.Bill = Period("2024-08");
  a.ByChild.resize(2);
  a.ByAccount.resize(1);
  a.ByAccount[0].AccountId = "acc1";
  std::string json = common::ToJson(a);
  EXPECT_TRUE(json.starts_with(R"({"id":"u1","shortName":"web","fullName":"root/web","rulesetId":"rs",)"
                               R"("rulesetName":"main","groupBy":"service","rbacAccessId":"g1","granularity":"monthly",)"))
      << json;
  EXPECT_NE(json.find(R"("anomaly":{"payment":{"onDemand":{"range":{"upper":0,)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("byAccount":[{"accountId":"acc1")"), std::string::npos) << json;
  EXPECT_EQ(json.find("byChild"), std::string::npos);
  EXPECT_EQ(json.find(R"("bill")"), std::string::npos);  // the bill's fields sit at the record's level

  UBillAnomalySummary s;
  s.DomainId = "d";
  s.TimePeriod = {"2024-03", "2024-08"};
  json = common::ToJson(s);
  EXPECT_TRUE(json.starts_with(R"({"domainId":"d","domainName":"","unitId":"","unitName":"","granularity":"",)"
                               R"("timePeriod":{"start":"2024-03","end":"2024-08"},"currency":"",)"
                               R"("onDemand":{"anomalyCountPayment":0,)"))
      << json;

  UBillByAccountAnomaly acc;
  acc.AccountId = "acc1";
  json = common::ToJson(acc);
  EXPECT_EQ(json, R"({"accountId":"acc1","accountType":"","accountName":"","groupBy":"","summary":null,"anomalies":[]})");
}

TEST(UBillAnomaly, VerdictsOfABillTypeAndOverThePeriods) {
  UBillAnomaly a;
  a.Anomaly.Invoice.Subscription.Range.IsAnomaly = true;
  EXPECT_TRUE(a.HasAnomaly("invoice"));
  EXPECT_FALSE(a.HasAnomaly("payment"));
  EXPECT_FALSE(a.HasAnomaly("Invoice"));  // only the exact text selects the invoice verdicts
  EXPECT_EQ(a.GetAnomalyChargeType("invoice"), (std::vector<std::string>{"Subscription"}));
  a.Anomaly.Invoice.OnDemand.Range.IsAnomaly = true;
  EXPECT_EQ(a.GetAnomalyChargeType("invoice"), (std::vector<std::string>{"onDemand", "Subscription"}));
  EXPECT_TRUE(a.GetAnomalyChargeType("payment").empty());

  UBillChildAnomaly child;
  UBillByAccountAnomaly share;
  EXPECT_FALSE(child.HasAnomaly("payment"));
  EXPECT_FALSE(share.HasAnomaly("payment"));
  child.Anomalies.resize(3);
  share.Anomalies.resize(3);
  child.Anomalies[2].Anomaly.Payment.OnDemand.Range.IsAnomaly = true;
  share.Anomalies[1].Anomaly.Invoice.OnDemand.Range.IsAnomaly = true;
  EXPECT_TRUE(child.HasAnomaly("payment"));
  EXPECT_TRUE(child.HasAnomaly("anything but invoice"));
  EXPECT_FALSE(child.HasAnomaly("invoice"));
  EXPECT_TRUE(share.HasAnomaly("invoice"));
  EXPECT_FALSE(share.HasAnomaly("payment"));
}

TEST(UBillAnomaly, LookUpsAnswerTheFirstMatch) {
  UBillAnomalyList periods(3);
  periods[0].Bill.Timestamp = "2024-07";
  periods[1].Bill.Timestamp = "2024-08";
  periods[2].Bill.Timestamp = "2024-08";
  EXPECT_EQ(GetByTimestamp(periods, "2024-08"), &periods[1]);
  EXPECT_EQ(GetByTimestamp(periods, "2024-09"), nullptr);

  UBillChildAnomalyList children(2);
  children[0].Id = "c1";
  children[1].Id = "c2";
  EXPECT_EQ(GetByUnitId(children, "c2"), &children[1]);
  EXPECT_EQ(GetByUnitId(children, ""), nullptr);

  UBillByAccountAnomalyList shares(2);
  shares[0].AccountId = "a1";
  shares[1].AccountId = "a1";
  EXPECT_EQ(GetByAccountId(shares, "a1"), &shares[0]);
  EXPECT_EQ(GetByAccountId(shares, "a2"), nullptr);
}

TEST(UBillAnomaly, RoundingTouchesTheVerdictsOnly) {
  auto fill = [](Anomaly& a) {
    for (auto* t : {&a.Payment, &a.Invoice}) {
      for (auto* r : {&t->OnDemand.Range, &t->Subscription.Range}) {
        r->Upper = r->Lower = r->Expected = r->Curr = r->Prev = 1.23456789;
      }
    }
  };
  auto rounded = [](const Anomaly& a) {
    for (const auto* t : {&a.Payment, &a.Invoice}) {
      for (const auto* r : {&t->OnDemand.Range, &t->Subscription.Range}) {
        for (double v : {r->Upper, r->Lower, r->Expected, r->Curr, r->Prev}) {
          if (v != 1.234568) return false;
        }
      }
    }
    return true;
  };

  UBillAnomalyList periods(1);
  periods[0].Bill = Period("2024-08");
  fill(periods[0].Anomaly);
  UBillChildAnomalyList children(1);
  children[0].Anomalies.resize(2);
  UBillByAccountAnomalyList shares(1);
  shares[0].Anomalies.resize(2);
  for (auto& e : children[0].Anomalies) fill(e.Anomaly);
  for (auto& e : shares[0].Anomalies) fill(e.Anomaly);

  Round(periods);
  Round(children);
  Round(shares);
  EXPECT_TRUE(rounded(periods[0].Anomaly));
  EXPECT_EQ(periods[0].Bill.Price->Total, 1.123456789);
  for (const auto& e : children[0].Anomalies) EXPECT_TRUE(rounded(e.Anomaly));
  for (const auto& e : shares[0].Anomalies) EXPECT_TRUE(rounded(e.Anomaly));
}

TEST(UBillAnomaly, ChildPeriodsBecomeUnitPeriods) {
  UBillChildAnomalyEList periods(2);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    auto& e = periods[i];
    e.Id = "c1";
    e.ShortName = "web";
    e.FullName = "root/web";
    e.Bill = Period(i == 0 ? "2024-07" : "2024-08");
    e.Anomaly.Payment.OnDemand.Range.TopUsage = {"ecs"};
    e.Anomaly.Payment.OnDemand.Range.IsAnomaly = i == 1;
    e.ByAccount.resize(1);
    e.ByAccount[0].AccountId = "acc1";
  }
  auto out = ToUBillAnomalyList(periods, "g1", "service", "rs", "main");
  ASSERT_EQ(out.size(), 2u);
  const auto& a = out[1];
  EXPECT_EQ(a.Id, "c1");
  EXPECT_EQ(a.ShortName, "web");
  EXPECT_EQ(a.FullName, "root/web");
  EXPECT_EQ(a.RbacAccessId, "g1");
  EXPECT_EQ(a.GroupBy, "service");
  EXPECT_EQ(a.RulesetId, "rs");
  EXPECT_EQ(a.RulesetName, "main");
  EXPECT_EQ(a.Bill.Timestamp, "2024-08");
  EXPECT_TRUE(a.HasAnomaly("payment"));
  EXPECT_FALSE(out[0].HasAnomaly("payment"));
  EXPECT_TRUE(a.ByChild.empty());
  ASSERT_EQ(a.ByAccount.size(), 1u);
  EXPECT_EQ(a.ByAccount[0].AccountId, "acc1");

  // The converted records are the caller's own: editing them leaves the source.
  out[1].Anomaly.Payment.OnDemand.Range.TopUsage.push_back("oss");
  out[1].ByAccount.clear();
  EXPECT_EQ(periods[1].Anomaly.Payment.OnDemand.Range.TopUsage.size(), 1u);
  EXPECT_EQ(periods[1].ByAccount.size(), 1u);
  EXPECT_TRUE(ToUBillAnomalyList({}, "", "", "", "").empty());
}

}  // namespace
}  // namespace nurv::base
