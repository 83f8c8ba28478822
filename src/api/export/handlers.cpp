#include "api/export/handlers.h"

namespace nurv::api::export_ {

void RegisterHandlers(const global::NurvEntries&, http::Router&) {}

}  // namespace nurv::api::export_
