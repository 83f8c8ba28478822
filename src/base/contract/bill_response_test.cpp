#include "base/contract/bill_response.h"

#include <gtest/gtest.h>

#include "base/model/account.h"

namespace nurv::base {
namespace {

ABill Bill(std::string ts, std::vector<std::pair<std::string, double>> groups) {
  Account a;
  a.Id = "account1";
  a.Name = "main";
  a.Type = "AWS";
  ABill b = NewABill(a, ts, "monthly", "USD", "service");
  for (const auto& [key, v] : groups) {
    ABillGroup& g = b.NewGroup(key, "");
    g.Bill.Invoice.Curr->Total = v;
    g.Bill.Payment.Curr->Total = v;
    g.Rows = ABillGroupRowList{};
    for (double rv : {v, 0.001}) {
      ABillGroupRow r;
      r.Bill = NewBill("monthly", ts, "USD");
      r.Bill.Payment.Curr->Total = rv;
      g.Rows->push_back(r);
    }
  }
  b.Finish();
  return b;
}

TEST(ListABillResp, FinishRoundsPrunesAndSorts) {
  ListABillResp resp;
  EXPECT_EQ(resp.ExtractAccountMeta().at("timePeriod"), "");
  EXPECT_EQ(resp.ExtractAccountMeta().size(), 6u);
  resp.Finish({Bill("2024-06", {{"a", 0.004}}), Bill("2024-08", {{"b", 1.234}, {"z", 0.001}}), Bill("2024-07", {})});
  const auto& bills = resp.Data.DataPlane.Bills;
  ASSERT_EQ(bills.size(), 3u);
  EXPECT_EQ(bills[0].Bill.Timestamp, "2024-08");
  EXPECT_EQ(bills[2].Bill.Timestamp, "2024-06");
  EXPECT_TRUE(bills[2].Groups.empty());  // the bill stays, its zero groups go
  ASSERT_EQ(bills[0].Groups.size(), 1u);
  EXPECT_EQ(bills[0].Groups[0].Bill.Invoice.Curr->Total, 1.23);
  EXPECT_EQ(bills[0].Groups[0].Rows->size(), 1u);  // the zero row is dropped
  auto meta = resp.ExtractAccountMeta();
  EXPECT_EQ(meta["accountId"], "account1");
  EXPECT_EQ(meta["timePeriod"], "2024-06 ~ 2024-08");
  const std::string json = common::ToJson(resp);
  EXPECT_TRUE(json.starts_with(R"({"code":0,"data":{"dataPlane":{"bills":[{"id":"account1",)"));
  EXPECT_TRUE(json.ends_with(R"(]}},"error":{}})")) << json.substr(json.size() - 40);
}

TEST(GetABillResp, FinishOrdersByPayment) {
  GetABillResp resp;
  EXPECT_EQ(common::ToJson(resp), R"({"code":0,"data":{"dataPlane":{}},"error":{}})");
  ABill b = Bill("2024-08", {{"a", 1}, {"b", 3}, {"c", 2}});
  b.Groups[0].Bill.Payment.Curr->Total = 0.5;  // b's payment is now the smallest
  resp.Finish(b);
  const auto& groups = resp.Data.DataPlane.Bill->Groups;
  EXPECT_EQ(groups[0].GroupKey.Key, "c");
  EXPECT_EQ(groups[2].GroupKey.Key, "b");
}

TEST(GroupDim, AddAndFinish) {
  GroupDim d;
  d.GroupBy = "service";
  d.AddGroup({{"b", "x"}, {" a ", "y"}, {"", "z"}, {"b", "w"}});
  d.AddTag(Tag{"env", "prod", "c"});
  d.AddTag(Tag{"env", "prod", ""});
  d.AddTag(Tag{"team", "a", ""});
  GroupDim copy = d.Copy();
  d.Finish();
  EXPECT_EQ(d.Groups, (GroupKeyList{{"a", "y"}, {"b", "w"}}));
  EXPECT_EQ(common::ToJson(d),
            R"({"groupBy":"service","groups":[{"key":"a","desc":"y"},{"key":"b","desc":"w"}],)"
            R"("tags":[{"key":"env","values":["prod"]},{"key":"team","values":["a"]}]})");
  EXPECT_EQ(copy.Groups.size(), 4u);
  EXPECT_EQ(copy.Tags[0].Values->size(), 2u);
}

TEST(Responses, SankeyDimsAndKeys) {
  GetABillSankeyResp s;
  EXPECT_EQ(common::ToJson(s), R"({"code":0,"data":{"dataPlane":{"sankey":{"data":[],"links":[]}}},"error":{}})");
  ListABillDimsResp d;
  d.Data.AccountId = "a";
  EXPECT_EQ(common::ToJson(d),
            R"({"code":0,"data":{"accountId":"a","accountName":"","accountType":"","groupDimList":[]},"error":{}})");
  ListABillGroupKeysResp k;
  k.Data.Keys = {{"k", "d"}};
  EXPECT_EQ(common::ToJson(k), R"({"code":0,"data":{"keys":[{"key":"k","desc":"d"}]},"error":{}})");
}

}  // namespace
}  // namespace nurv::base
