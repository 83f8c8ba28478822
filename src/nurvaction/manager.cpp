#include "nurvaction/manager.h"

namespace nurv::nurvaction {

Status Manager::MigrateMappingDefaults() { return Ok(); }

}  // namespace nurv::nurvaction
