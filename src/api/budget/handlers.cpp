#include "api/budget/handlers.h"

namespace nurv::api::budget {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::budget
