// RegionList: the ordered region list of one cloud with the lookups every
// cloud shares. Lookups compare byte for byte and return the first match.
//
// Thread safety: a plain value; lookups only read.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace nurv::offer::provider {

template <class R>
class RegionList : public std::vector<R> {
 public:
  RegionList() = default;
  RegionList(std::vector<R> v) : std::vector<R>(std::move(v)) {}  // NOLINT: lists convert freely
  RegionList(std::initializer_list<R> v) : std::vector<R>(v) {}

  const R* ByCode(std::string_view code) const { return First([&](const R& r) { return r.RegionCode == code; }); }
  const R* ByName(std::string_view name) const { return First([&](const R& r) { return r.RegionName == name; }); }
  // Every region of the location, in list order; the records of this list,
  // not copies (they live as long as the list).
  std::vector<const R*> ByLocation(std::string_view location) const {
    std::vector<const R*> out;
    for (const auto& r : *this) {
      if (r.Location == location) out.push_back(&r);
    }
    return out;
  }
  // A deep copy (records are values).
  RegionList Copy() const { return *this; }

  const std::vector<R>& list() const { return *this; }

 protected:
  template <class Pred>
  const R* First(Pred pred) const {
    for (const auto& r : *this) {
      if (pred(r)) return &r;
    }
    return nullptr;
  }
};

}  // namespace nurv::offer::provider
