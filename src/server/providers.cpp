#include "server/providers.h"

#include "base/contract/provider_registry.h"

namespace nurv::server {

void RegisterProviders() {
  // One line per adapter, in index order, e.g.
  //   base::Register(provider::tencent::New());
}

}  // namespace nurv::server
