#include "base/contract/provider_registry.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace nurv::base {

namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::shared_ptr<Provider>, std::less<>> by_type;
};

Registry& registry() {
  static Registry* r = new Registry();  // used from program initialisation on, never destroyed
  return *r;
}

}  // namespace

void RegisterProvider(std::string type, std::shared_ptr<Provider> provider) {
  std::unique_lock lock(registry().mu);
  registry().by_type[std::move(type)] = std::move(provider);
}

void UnregisterProvider(std::string_view type) {
  std::unique_lock lock(registry().mu);
  if (auto it = registry().by_type.find(type); it != registry().by_type.end()) registry().by_type.erase(it);
}

std::shared_ptr<Provider> GetProvider(std::string_view type) {
  std::shared_lock lock(registry().mu);
  auto it = registry().by_type.find(type);
  return it == registry().by_type.end() ? nullptr : it->second;
}

std::vector<std::string> ProviderTypes() {
  std::shared_lock lock(registry().mu);
  std::vector<std::string> out;
  for (const auto& [type, p] : registry().by_type) out.push_back(type);
  return out;
}

void InitProviders(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                   const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto) {
  std::map<std::string, std::shared_ptr<Provider>, std::less<>> copy;
  {
    std::shared_lock lock(registry().mu);
    copy = registry().by_type;
  }
  for (const auto& [type, provider] : copy) provider->Init(boot, db, offer, crypto);
}

}  // namespace nurv::base
