#include "provider/common/bill_list.h"

#include <set>

#include "common/time_period.h"

namespace nurv::provider::common {

Decimal RoundHalfEven(const Decimal& d, int32_t places) {
  const Decimal away = d.Round(places);
  const Decimal down = d.Truncate(places);
  if (away == down) return away;
  // Exactly halfway: the rounded digit must be even.
  const Decimal half = Decimal::New(5, -(places + 1));
  if ((d - down).Abs() != half) return away;
  const Decimal digits = down.Abs().Mul(Decimal::New(1, places));  // an integer
  auto half_of = digits.Div(Decimal::FromInt(2), 1);
  const bool even = half_of && half_of->Truncate(0) == *half_of;
  return even ? down : away;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string TagPairText(std::string_view key, std::string_view value) {
  std::string out(key);
  out += '=';
  out += value;
  return out;
}

std::string MonthKey(std::string_view timestamp) {
  auto m = nurv::common::StringToLayoutMonth(timestamp);
  return m ? *m : std::string();
}

std::vector<base::Tags> MergeTagLists(const std::vector<std::vector<base::Tags>>& lists) {
  std::map<std::string, std::set<std::string>> by_key;
  for (const auto& list : lists) {
    for (const auto& t : list) {
      auto& values = by_key[t.Key];
      if (t.Values) values.insert(t.Values->begin(), t.Values->end());
    }
  }
  std::vector<base::Tags> out;
  for (auto& [k, v] : by_key) out.push_back(base::Tags{k, std::vector<std::string>(v.begin(), v.end())});
  std::stable_sort(out.begin(), out.end(),
                   [](const base::Tags& a, const base::Tags& b) { return LowerAscii(a.Key) < LowerAscii(b.Key); });
  return out;
}

}  // namespace nurv::provider::common
