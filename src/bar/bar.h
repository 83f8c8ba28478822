// ToProgressBar: "3/10 [▉▉▉░░░░░░░]  30%", the bar adapters and the
// resource sync write into step-log lines while they work through items.
#pragma once

#include <cstdint>
#include <string>

namespace nurv::bar {

std::string ToProgressBar(int64_t current, int64_t total);

}  // namespace nurv::bar
