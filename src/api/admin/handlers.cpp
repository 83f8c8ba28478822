#include "api/admin/handlers.h"

namespace nurv::api::admin {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::admin
