// The tag Sankey chart: money flowing from one total node to the tag values
// (the groups of tag bills), on to the services billed under each, their
// regions and their charge types.
#pragma once

#include <span>
#include <string>

#include "base/model/abill_list.h"
#include "base/model/sankey.h"

namespace nurv::base {

// Only the first metric is read: exactly "invoice" selects current invoice
// totals, anything else (or none) current payment totals. Rows of all bills
// add up in the same edges; link weights are rounded to 2 places.
SankeyChart ToTagSankey(const ABillList& list, std::span<const std::string> metric = {});

}  // namespace nurv::base
