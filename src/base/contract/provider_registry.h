// The provider registry: every provider adapter registers itself by its
// definition name (the value of an account's `Type`) and is found with
// GetProvider. Start-up initialises every registered adapter with
// InitProviders.
//
// This build has no adapters yet, so the registry starts and stays empty;
// the adapters and the full provider contract extend this file.
//
// Thread safety: the registry is guarded by a read-write lock; registration
// happens during program initialisation, InitProviders works on a copy so
// an adapter may remove itself while it initialises.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace YAML {
class Node;
}
namespace nurv::offer {
class OfferEntry;
}

namespace nurv::base {

class KeyRing;
class NurvDB;

class Provider {
 public:
  virtual ~Provider() = default;
  // Reads the adapter's section of the boot document, opens and migrates its
  // own database and builds its managers. An adapter whose section says
  // `enabled: false` removes itself from the registry; one that cannot open
  // its database stops the process.
  virtual void Init(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                    const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto) = 0;
};

// Adds (or replaces) the adapter of a provider type.
void RegisterProvider(std::string type, std::shared_ptr<Provider> provider);
// Removes the adapter of a type; nothing when there is none.
void UnregisterProvider(std::string_view type);
// The adapter of a type, or null.
std::shared_ptr<Provider> GetProvider(std::string_view type);
// The registered types, sorted.
std::vector<std::string> ProviderTypes();

// Calls Init of every registered adapter (in no fixed order) with the raw
// boot document, the main database gateway, the reference-data entry and the
// key ring.
void InitProviders(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                   const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto);

}  // namespace nurv::base
