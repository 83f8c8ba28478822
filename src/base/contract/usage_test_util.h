// Small builders shared by the usage tests.
#pragma once

#include <memory>
#include <string>

#include "base/contract/usage_v2.h"

namespace nurv::base::testing {

inline UnitValuePairRef P(std::string unit, double curr, double prev = 0) {
  auto p = std::make_shared<UnitValuePair>();
  p->Unit = std::move(unit);
  p->Curr = curr;
  p->Prev = prev;
  return p;
}

inline UsageV2Ref Period(std::string ts, UsageByGroupList rows) {
  auto u = std::make_shared<UsageV2>();
  u->Granularity = "monthly";
  u->Timestamp = std::move(ts);
  u->ByGroup = std::move(rows);
  return u;
}

}  // namespace nurv::base::testing
