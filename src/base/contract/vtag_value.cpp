#include "base/contract/vtag_value.h"

namespace nurv::base {

#ifdef NURV_CONTRACT_DECLARES_VTAG_VALUE
void VTagValue::Describe(common::RecordBuilder<VTagValue>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Value, "value");
}
#endif

}  // namespace nurv::base
