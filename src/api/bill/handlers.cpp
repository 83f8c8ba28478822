#include "api/bill/handlers.h"

namespace nurv::api::bill {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::bill
