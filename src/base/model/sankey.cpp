#include "base/model/sankey.h"

#include <algorithm>
#include <unordered_set>

#include "common/round.h"

namespace nurv::base {

void SankeyNode::Describe(common::RecordBuilder<SankeyNode>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Label, "label").OmitEmpty();
}

void SankeyLinks::Describe(common::RecordBuilder<SankeyLinks>& b) {
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Target, "target");
  NURV_FIELD(b, Value, "value");
}

void SankeyChart::Describe(common::RecordBuilder<SankeyChart>& b) {
  NURV_FIELD(b, Nodes, "data");
  NURV_FIELD(b, Links, "links");
}

namespace {
bool HasNode(const std::vector<SankeyNode>& nodes, std::string_view name) {
  return std::any_of(nodes.begin(), nodes.end(), [&](const SankeyNode& n) { return n.Name == name; });
}
}  // namespace

void SankeyChart::AddNode(std::initializer_list<std::string_view> names) {
  for (auto name : names) AddNodeWithLabel(name, "");
}

void SankeyChart::AddNodeWithLabel(std::string_view name, std::string_view label) {
  if (HasNode(Nodes, name)) return;
  Nodes.push_back(SankeyNode{std::string(name), std::string(label)});
}

void SankeyChart::Merge(const SankeyChart& other) {
  for (const auto& n : other.Nodes) {
    if (!HasNode(Nodes, n.Name)) Nodes.push_back(n);
  }
  for (const auto& l : other.Links) {
    auto it = std::find_if(Links.begin(), Links.end(), [&](const SankeyLinks& m) {
      return m.Source == l.Source && m.Target == l.Target;
    });
    if (it == Links.end()) {
      Links.push_back(l);
    } else {
      it->Value = common::RoundFloat64(it->Value + l.Value, 2);
    }
  }
}

void SankeyChart::PruneNonPositiveLinks() {
  std::erase_if(Links, [](const SankeyLinks& l) { return !(l.Value > 0); });
  std::unordered_set<std::string_view> used;
  for (const auto& l : Links) {
    used.insert(l.Source);
    used.insert(l.Target);
  }
  std::erase_if(Nodes, [&](const SankeyNode& n) { return !used.contains(n.Name); });
}

}  // namespace nurv::base
