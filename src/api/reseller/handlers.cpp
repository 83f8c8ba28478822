#include "api/reseller/handlers.h"

namespace nurv::api::reseller {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::reseller
