#include "api/pelta/handlers.h"

namespace nurv::api::pelta {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::pelta
