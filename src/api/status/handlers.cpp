#include "api/status/handlers.h"

namespace nurv::api::status {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::status
