#include "api/discount/handlers.h"

namespace nurv::api::discount {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::discount
