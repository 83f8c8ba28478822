#include "api/account/handlers.h"

namespace nurv::api::account {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::account
