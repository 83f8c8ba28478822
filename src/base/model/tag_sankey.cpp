#include "base/model/tag_sankey.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "common/decimal.h"

namespace nurv::base {

namespace {

// A node's name is its layer letter, the byte 0x01 and its label, so equal
// labels in different layers stay distinct nodes.
struct Node {
  std::string name;
  std::string label;
};

Node MakeNode(char layer, std::string label) {
  std::string name(1, layer);
  name += '\x01';
  name += label;
  return Node{std::move(name), std::move(label)};
}

std::string KeyLabel(const GroupKey& k) { return fmt::format("{} ({})", k.Key, k.Desc); }

}  // namespace

SankeyChart ToTagSankey(const ABillList& list, std::span<const std::string> metric) {
  const bool invoice = !metric.empty() && metric[0] == "invoice";
  SankeyChart chart;
  std::map<std::pair<std::string, std::string>, double> weight;
  std::vector<std::pair<std::string, std::string>> order;
  const Node total = MakeNode('t', invoice ? "Total (Invoice)." : "Total (Payment).");

  auto edge = [&](const Node& from, const Node& to, double v) {
    auto key = std::make_pair(from.name, to.name);
    auto [it, fresh] = weight.try_emplace(key, 0.0);
    it->second += v;
    // A link seen before added its nodes then.
    if (!fresh) return;
    order.push_back(std::move(key));
    chart.AddNodeWithLabel(from.name, from.label);
    chart.AddNodeWithLabel(to.name, to.label);
  };

  for (const auto& b : list) {
    for (const auto& g : b.Groups) {
      if (!g.Rows) continue;
      const Node tag = MakeNode('v', KeyLabel(g.GroupKey));
      for (const auto& r : *g.Rows) {
        const OptAmount& a = invoice ? r.Bill.Invoice.Curr : r.Bill.Payment.Curr;
        if (!a) continue;
        const double v = a->Total;
        edge(total, tag, v);
        const ABillGroupRowDim* service = GetDim(r.Dims, "service");
        if (service == nullptr) continue;
        const Node s = MakeNode('s', KeyLabel(service->GroupKey));
        edge(tag, s, v);
        const ABillGroupRowDim* region = GetDim(r.Dims, "region");
        if (region == nullptr) continue;
        const Node rg = MakeNode('r', KeyLabel(region->GroupKey));
        edge(s, rg, v);
        const ABillGroupRowDim* charge = GetDim(r.Dims, "chargeType");
        if (charge == nullptr) continue;
        edge(rg, MakeNode('c', KeyLabel(charge->GroupKey)), v);
      }
    }
  }
  for (const auto& key : order) {
    const double v = common::Decimal::FromDouble(weight[key]).Round(2).ToDouble();
    chart.Links.push_back(SankeyLinks{key.first, key.second, v});
  }
  return chart;
}

}  // namespace nurv::base
