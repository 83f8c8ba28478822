// The one list of provider adapters: RegisterProviders puts every adapter
// into the provider registry, one line per adapter, before start-up
// initialises them. Adapters never register themselves.
#pragma once

namespace nurv::server {

void RegisterProviders();

}  // namespace nurv::server
