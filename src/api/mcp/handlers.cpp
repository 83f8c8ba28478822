#include "api/mcp/handlers.h"

namespace nurv::api::mcp {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::mcp
