#include "jobs/manager.h"

namespace nurv::jobs {

void addWorkers(Manager&) {}

}  // namespace nurv::jobs
