#include "base/core/slope.h"

#include <vector>

namespace nurv::base {

double CalcSlope(std::span<const double> points, double alpha) {
  if (points.size() < 2) return 0;
  std::vector<double> s(points.size());
  s[0] = points[0];
  for (size_t i = 1; i < points.size(); ++i) s[i] = (1 - alpha) * points[i] + alpha * s[i - 1];
  double sum = 0;
  for (size_t i = 1; i < s.size(); ++i) sum += s[i] - s[i - 1];
  return sum / static_cast<double>(points.size() - 1);
}

}  // namespace nurv::base
