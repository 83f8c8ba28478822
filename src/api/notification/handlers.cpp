#include "api/notification/handlers.h"

namespace nurv::api::notification {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::notification
