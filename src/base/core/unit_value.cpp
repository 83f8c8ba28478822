#include "base/core/unit_value.h"

#include <cmath>
#include <unordered_map>

#include "common/record.h"
#include "common/round.h"

namespace nurv::base {

void UnitValue::Describe(common::RecordBuilder<UnitValue>& b) {
  NURV_FIELD(b, Unit, "unit");
  NURV_FIELD(b, Value, "value").Type("numeric");
  NURV_FIELD(b, Attr, "attr").NullIfEmpty();
}

void UnitString::Describe(common::RecordBuilder<UnitString>& b) {
  NURV_FIELD(b, Unit, "unit");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, Attr, "ß").NullIfEmpty();
}

void UnitValuePair::Describe(common::RecordBuilder<UnitValuePair>& b) {
  NURV_FIELD(b, Unit, "unit");
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev");
  NURV_FIELD(b, Est, "est");
  NURV_FIELD(b, Attr, "attr").NoJson();
}

std::vector<UnitValuePair> UnitValuePairDedupFromUV(const std::vector<UnitValue>& in) {
  std::vector<std::string> order;
  std::unordered_map<std::string, double> latest;
  for (const auto& uv : in) {
    auto [it, inserted] = latest.try_emplace(uv.Unit, uv.Value);
    if (inserted) {
      order.push_back(uv.Unit);
    } else {
      it->second = uv.Value;
    }
  }
  std::vector<UnitValuePair> out;
  out.reserve(order.size());
  for (const auto& unit : order) {
    double v = latest[unit];
    out.push_back(UnitValuePair{unit, v, 0, v, {}});
  }
  return out;
}

std::pair<std::string, double> bytesToReadable(double value) {
  if (std::isnan(value) || value < 1e3) return {"bytes", value};
  if (value < 1e6) return {"KB", common::RoundFloat64(value / 1e3, 2)};
  if (value < 1e9) return {"MB", common::RoundFloat64(value / 1e6, 2)};
  if (value < 1e12) return {"GB", common::RoundFloat64(value / 1e9, 2)};
  return {"TB", common::RoundFloat64(value / 1e12, 2)};
}

double bytesToXX(double value, std::string_view target) {
  if (target == "KB") return common::RoundFloat64(value / 1e3, 2);
  if (target == "MB") return common::RoundFloat64(value / 1e6, 2);
  if (target == "GB") return common::RoundFloat64(value / 1e9, 2);
  if (target == "TB") return common::RoundFloat64(value / 1e12, 2);
  return value;
}

}  // namespace nurv::base
