#include "api/rbac/handlers.h"

namespace nurv::api::rbac {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::rbac
