// VTagValue {id, value}: one value of a virtual-tag key. Its home is the
// stored virtual-tag records (base/alloc/vtag.h); until that header is part
// of the tree this one declares the same record, so the contract's answers
// that list values can be built either way.
#pragma once

#if __has_include("base/alloc/vtag.h")
#include "base/alloc/vtag.h"
#else
#include <string>

#include "common/record.h"

namespace nurv::base {

struct VTagValue {
  std::string Id;  // "vtval" + unique id
  std::string Value;
  static void Describe(common::RecordBuilder<VTagValue>& b);
};

}  // namespace nurv::base
#define NURV_CONTRACT_DECLARES_VTAG_VALUE 1
#endif
