// Lists of records held by reference, and lists that keep "absent" apart
// from "empty".
//
// Usage rows, charge items, elements and unit pairs are shared between the
// lists that hold them and changed in place (a converted row shows through
// every list holding it), so they travel as shared pointers. NullableList is
// a vector that is written as JSON null when it was never filled (carried-over
// and brief usage rows answer absent unit lists as null, others as []).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/record.h"

namespace nurv::base {

template <class T>
using Ref = std::shared_ptr<T>;

template <class T>
struct NullableList : std::vector<T> {
  using std::vector<T>::vector;
  // Written as null while empty; cleared by adding an element or Present().
  bool absent = false;

  static NullableList Absent() {
    NullableList l;
    l.absent = true;
    return l;
  }
  void Present() { absent = false; }
};

// Deep copies of shared records: each pointee copied, so that changing the
// copy leaves the original alone.
template <class T>
std::vector<Ref<T>> DeepCopy(const std::vector<Ref<T>>& in) {
  std::vector<Ref<T>> out;
  out.reserve(in.size());
  for (const auto& p : in) out.push_back(p ? std::make_shared<T>(*p) : nullptr);
  return out;
}

}  // namespace nurv::base

namespace nurv::common {

template <class T>
struct Codec<base::NullableList<T>> : JsonColumnCodec<base::NullableList<T>> {
  static constexpr std::string_view kName = "array";
  static void Write(JsonWriter& w, const base::NullableList<T>& v) {
    if (v.absent && v.empty()) {
      w.Null();
      return;
    }
    Codec<std::vector<T>>::Write(w, v);
  }
  static Status Read(JsonIn in, base::NullableList<T>& v) {
    v.absent = false;
    return Codec<std::vector<T>>::Read(in, v);
  }
  static bool Empty(const base::NullableList<T>& v) { return v.empty(); }
};

namespace detail {
template <class T>
struct IsClearable<base::NullableList<T>> : std::true_type {};
}  // namespace detail

}  // namespace nurv::common

// Makes a list type derived from std::vector<E> (to carry operations) read
// and write as that vector. Use at global scope after the type.
#define NURV_LIST_CODEC(Type)                                                       \
  template <>                                                                       \
  struct nurv::common::Codec<Type> : nurv::common::Codec<std::vector<Type::value_type>> {}; \
  template <>                                                                       \
  struct nurv::common::detail::IsClearable<Type> : std::true_type {}

