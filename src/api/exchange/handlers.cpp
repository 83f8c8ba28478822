#include "api/exchange/handlers.h"

namespace nurv::api::exchange {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::exchange
