#include "api/gateway/handlers.h"

namespace nurv::api::gateway {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::gateway
