// Sankey chart data: named nodes and weighted links between them, the form
// in which cost flows are answered (nodes are written under "data").
//
// Node names are unique within a chart; a link is identified by its source
// and target. Plain values owned by their caller.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::base {

struct SankeyNode {
  std::string Name;
  std::string Label;  // left out when empty
  static void Describe(common::RecordBuilder<SankeyNode>& b);
};

struct SankeyLinks {
  std::string Source;
  std::string Target;
  double Value = 0;
  static void Describe(common::RecordBuilder<SankeyLinks>& b);
};

struct SankeyChart {
  std::vector<SankeyNode> Nodes;
  std::vector<SankeyLinks> Links;
  static void Describe(common::RecordBuilder<SankeyChart>& b);

  // Adds a node without label for each name not present yet.
  void AddNode(std::initializer_list<std::string_view> names);
  // Adds the node unless one of that name exists (which keeps its label).
  void AddNodeWithLabel(std::string_view name, std::string_view label);
  // New nodes of `other` are appended; a link of the same source and target
  // adds its value (the sum rounded to 2 places), others are appended.
  void Merge(const SankeyChart& other);
  // Keeps the links whose value is above 0, then the nodes those links use.
  void PruneNonPositiveLinks();
};

}  // namespace nurv::base
