#include "api/dashboard/handlers.h"

namespace nurv::api::dashboard {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::dashboard
