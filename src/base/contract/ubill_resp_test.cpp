#include <gtest/gtest.h>

#include "base/contract/bill_views_api.h"
#include "common/json_writer.h"

namespace nurv::base {
namespace {

UBillByAccount Share(std::string id, std::string name, std::string type, double invoice, double est) {
  UBillByAccount s;
  s.AccountId = std::move(id);
  s.AccountName = std::move(name);
  s.AccountType = std::move(type);
  s.Bill = NewBill("monthly", "", "USD");
  s.Bill.Invoice.Curr->Total = invoice;
  s.Bill.Invoice.Est = Amount{};
  s.Bill.Invoice.Est->Total = est;
  return s;
}

UBillRef Unit(std::string ts, std::vector<UBillByAccount> shares) {
  auto u = std::make_shared<UBill>();
  u->Id = "unit1";
  u->FullName = "/team";
  u->RulesetName = "default";
  u->RulesetId = "rs1";
  u->Bill = NewBill("monthly", ts, "USD");
  u->BillByAccount = std::move(shares);
  return u;
}

TEST(UBillRecords, NewBillsWriteEmptyListsAndTheMountPointAsTheirPlaceSays) {
  UBill u;
  u.Children.push_back(UBillChild{});
  u.BillByAccount.push_back(UBillByAccount{});
  std::string json = common::ToJson(u);
  EXPECT_NE(json.find(R"("mountPoint":null)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("rateList":[],"billByCurrency":[])"), std::string::npos) << json;
  // Children and shares leave an absent mount point out.
  EXPECT_EQ(json.find("mountPoint"), json.rfind("mountPoint")) << json;
  EXPECT_NE(json.find(R"("isResourceMapping":false,)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("groups":[])"), std::string::npos) << json;
}

TEST(UBillRecords, SkipZeroDropsOnlyWhatIsZeroAtSixPlaces) {
  UBillByAccountGroupRow tiny;
  tiny.Bill = NewBill("monthly", "2024-08", "USD");
  tiny.Bill.Payment.Curr->Total = 0.001;
  UBillByAccountGroupRow zero;
  zero.Bill = NewBill("monthly", "2024-08", "USD");
  zero.Bill.Payment.Curr->Total = 0.0000004;
  UBillByAccountGroup kept;
  kept.Bill = tiny.Bill;
  kept.Rows = {tiny, zero};
  UBillByAccountGroup dropped;
  dropped.Bill = zero.Bill;
  dropped.Bill.Price->Total = 5;  // the price plays no part
  UBillByAccount share;
  share.Bill = kept.Bill;
  share.Groups = {kept, dropped};
  UBillChild child;
  child.BillByAccount = {share};
  auto unit = Unit("2024-08", {share});
  unit->Children = {child};

  ListUBillResp resp;
  resp.Finish({unit});
  const auto& s = resp.Data.DataPlane.Bills[0]->BillByAccount[0];
  ASSERT_EQ(s.Groups.size(), 1u);
  EXPECT_EQ(s.Groups[0].Rows.size(), 1u);
  EXPECT_DOUBLE_EQ(s.Groups[0].Bill.Payment.Curr->Total, 0.001);  // not rounded
  // The children's shares are left as they are.
  EXPECT_EQ(resp.Data.DataPlane.Bills[0]->Children[0].BillByAccount[0].Groups.size(), 2u);
}

TEST(UBillRecords, UnitBillListIsNewestFirstWithItsHeading) {
  ListUBillResp resp;
  EXPECT_EQ(resp.ExtractDomainMeta().size(), 7u);
  EXPECT_EQ(resp.ExtractDomainMeta().at("unitId"), "");
  resp.Finish({Unit("2024-07", {}), Unit("2024-09", {}), Unit("2024-08", {})});
  const auto& bills = resp.Data.DataPlane.Bills;
  ASSERT_EQ(bills.size(), 3u);
  EXPECT_EQ(bills[0]->Bill.Timestamp, "2024-09");
  EXPECT_EQ(bills[2]->Bill.Timestamp, "2024-07");
  auto meta = resp.ExtractDomainMeta();
  EXPECT_EQ(meta.at("unitName"), "/team");
  EXPECT_EQ(meta.at("rulesetId"), "rs1");
  EXPECT_EQ(meta.at("timePeriod"), "2024-07 ~ 2024-09");
  std::string json = common::ToJson(ListUBillResp{});
  EXPECT_EQ(json, R"({"code":0,"data":{"chartPlane":{},"dataPlane":{"bills":[]},"botPlane":{}},"error":{}})");
}

TEST(UBillRecords, DomainChartHasASeriesPerAccountAndEstimationLast) {
  ListDBillResp resp;
  resp.Finish({Unit("2024-07", {Share("a", "prod", "AWS", 10.004, 11)}),
               Unit("2024-08", {Share("a", "prod", "AWS", 20, 21), Share("b", "dev", "UnknownCloud", 5, 6.555)})});
  const auto& history = resp.Data.ChartPlane.History;
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history.back().GroupName, "Estimation");
  for (const auto& series : history) {
    ASSERT_EQ(series.Metrics.Timestamps.size(), 2u) << series.GroupName;
    EXPECT_LT(series.Metrics.Timestamps[0], series.Metrics.Timestamps[1]);
  }
  const GroupMetrics* b = nullptr;
  for (const auto& s : history) {
    if (s.GroupName.starts_with("dev@")) b = &s;
  }
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Metrics.Values, (std::vector<double>{0, 5}));
  EXPECT_EQ(history.back().Metrics.Values, (std::vector<double>{11, 27.56}));  // summed at 2 places
  EXPECT_EQ(resp.Data.DataPlane.Bills[0]->Bill.Timestamp, "2024-08");
  EXPECT_EQ(resp.ExtractDomainMeta().at("domainId"), "unit1");
  EXPECT_EQ(resp.ExtractDomainMeta().at("timePeriod"), "2024-07 ~ 2024-08");
  EXPECT_NE(common::ToJson(resp).find(R"("botPlane":{"summaries":[]})"), std::string::npos);
}

}  // namespace
}  // namespace nurv::base
