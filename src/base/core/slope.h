// The smoothed trend of a series, shown beside bills and bill lists.
#pragma once

#include <span>

namespace nurv::base {

// Exponential smoothing with weight alpha on the previous smoothed value
// (s[0] = p[0], s[i] = (1 - alpha) p[i] + alpha s[i-1]), then the mean of the
// successive steps s[i] - s[i-1]; 0 for fewer than two points. Pure.
double CalcSlope(std::span<const double> points, double alpha);

}  // namespace nurv::base
