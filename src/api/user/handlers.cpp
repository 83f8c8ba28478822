#include "api/user/handlers.h"

namespace nurv::api::user {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::user
