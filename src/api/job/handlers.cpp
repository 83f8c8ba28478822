#include "api/job/handlers.h"

namespace nurv::api::job {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::job
