#include "base/model/tag_sankey.h"

#include <gtest/gtest.h>

#include "base/model/account.h"

namespace nurv::base {
namespace {

ABillGroupRow Row(std::vector<std::pair<std::string, std::string>> dims, double payment, double invoice) {
  ABillGroupRow r;
  for (auto& [by, key] : dims) r.Dims.push_back(ABillGroupRowDim{by, GroupKey{key, key + "D"}});
  r.Bill = NewBill("monthly", "2024-08", "USD");
  r.Bill.Payment.Curr->Total = payment;
  r.Bill.Invoice.Curr->Total = invoice;
  return r;
}

ABillList TagBills() {
  Account a;
  ABill b = NewABill(a, "2024-08", "monthly", "USD", "tag::team");
  ABillGroup& x = b.NewGroup("x", "X");
  x.Rows = ABillGroupRowList{Row({{"service", "ecs"}, {"region", "r1"}, {"chargeType", "od"}}, 0.1, 1),
                             Row({{"service", "ecs"}, {"chargeType", "od"}}, 0.025, 2)};
  ABillGroup& y = b.NewGroup("y", "Y");
  y.Rows = ABillGroupRowList{Row({{"service", "ecs"}, {"region", "ecs"}}, 0.0, 3), Row({{"zone", "z"}}, 5, 5)};
  b.NewGroup("norows", "");
  return {b};
}

std::string N(char layer, const std::string& label) { return std::string(1, layer) + '\x01' + label; }

TEST(TagSankey, PaymentFlows) {
  SankeyChart c = ToTagSankey(TagBills());
  const std::string t = N('t', "Total (Payment).");
  const std::string ecs = N('s', "ecs (ecsD)");
  std::vector<std::string> names;
  for (const auto& n : c.Nodes) names.push_back(n.Name);
  EXPECT_EQ(names, (std::vector<std::string>{t, N('v', "x (X)"), ecs, N('r', "r1 (r1D)"), N('c', "od (odD)"),
                                             N('v', "y (Y)"), N('r', "ecs (ecsD)")}));
  EXPECT_EQ(c.Nodes[0].Label, "Total (Payment).");
  ASSERT_EQ(c.Links.size(), 7u);
  // Links in first-seen order, weights summed then rounded to 2 places.
  EXPECT_EQ(c.Links[0].Source, t);
  EXPECT_EQ(c.Links[0].Value, 0.13);  // 0.1 + 0.025 = 0.125
  EXPECT_EQ(c.Links[1].Target, ecs);
  EXPECT_EQ(c.Links[1].Value, 0.13);
  EXPECT_EQ(c.Links[2].Value, 0.1);   // ecs -> r1
  EXPECT_EQ(c.Links[3].Value, 0.1);   // r1 -> od; the row without region stops at its service
  EXPECT_EQ(c.Links[4].Value, 5);     // total -> y: 0 + 5
  EXPECT_EQ(c.Links[5].Source, N('v', "y (Y)"));
  EXPECT_EQ(c.Links[5].Value, 0);     // zero weights stay
  EXPECT_EQ(c.Links[6].Target, N('r', "ecs (ecsD)"));  // same key, another layer
}

TEST(TagSankey, MetricAndEmpty) {
  for (const char* m : {"payment", "Invoice"}) {
    std::vector<std::string> metric = {m};
    EXPECT_EQ(ToTagSankey(TagBills(), metric).Nodes[0].Label, "Total (Payment).");
  }
  std::vector<std::string> invoice = {"invoice", "payment"};
  SankeyChart c = ToTagSankey(TagBills(), invoice);
  EXPECT_EQ(c.Nodes[0].Name, N('t', "Total (Invoice)."));
  EXPECT_EQ(c.Links[0].Value, 3);

  SankeyChart none = ToTagSankey({});
  EXPECT_EQ(common::ToJson(none), R"({"data":[],"links":[]})");
  ABillList no_rows = TagBills();
  for (auto& g : no_rows[0].Groups) g.Rows.reset();
  EXPECT_TRUE(ToTagSankey(no_rows).Nodes.empty());
}

TEST(SankeyChart, NodesMergeAndPrune) {
  SankeyChart c;
  c.AddNode({"a", "b"});
  c.AddNodeWithLabel("a", "ignored");
  c.AddNodeWithLabel("c", "C");
  EXPECT_EQ(common::ToJson(c), R"({"data":[{"name":"a"},{"name":"b"},{"name":"c","label":"C"}],"links":[]})");
  c.Links = {SankeyLinks{"a", "b", 1.111}, SankeyLinks{"b", "c", 0}};
  SankeyChart other;
  other.AddNode({"d"});
  other.Links = {SankeyLinks{"a", "b", 2.226}, SankeyLinks{"c", "d", -1}};
  c.Merge(other);
  ASSERT_EQ(c.Links.size(), 3u);
  EXPECT_EQ(c.Links[0].Value, 3.34);
  EXPECT_EQ(c.Nodes.size(), 4u);
  c.PruneNonPositiveLinks();
  ASSERT_EQ(c.Links.size(), 1u);
  EXPECT_EQ(c.Nodes.size(), 2u);  // only a and b are still used
}

}  // namespace
}  // namespace nurv::base
