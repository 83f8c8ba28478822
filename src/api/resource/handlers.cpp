#include "api/resource/handlers.h"

namespace nurv::api::resource {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::resource
