#include "async/sync.h"

namespace nurv::async {

void Register(jobs::Manager&) {}

}  // namespace nurv::async
