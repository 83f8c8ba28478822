#include "bar/bar.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/round.h"

namespace nurv::bar {

namespace {
constexpr std::string_view kEmpty = "░";
constexpr std::string_view kFilled = "▉";
constexpr int kCells = 10;
}  // namespace

std::string ToProgressBar(int64_t current, int64_t total) {
  std::string cells;
  if (current < 0 || total <= 0) {
    for (int i = 0; i < kCells; ++i) cells += kEmpty;
    return fmt::format("{}/{} [{}]  0%", current, total, cells);
  }
  current = std::min(current, total);
  double ratio = common::RoundFloat64(static_cast<double>(current) / static_cast<double>(total), 2);
  int filled = static_cast<int>(kCells * ratio);
  for (int i = 0; i < kCells; ++i) cells += i < filled ? kFilled : kEmpty;
  return fmt::format("{}/{} [{}]  {:.0f}%", current, total, cells, 100 * ratio);
}

}  // namespace nurv::bar
