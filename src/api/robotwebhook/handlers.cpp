#include "api/robotwebhook/handlers.h"

namespace nurv::api::robotwebhook {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::robotwebhook
