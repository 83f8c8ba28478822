#include "api/auth/handlers.h"

namespace nurv::api::auth {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::auth
