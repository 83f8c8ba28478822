#include "base/contract/provider_registry.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <shared_mutex>

#include "base/contract/provider_def.h"

namespace nurv::base {

namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::shared_ptr<Provider>, std::less<>> by_type;  // guarded by mu
};

Registry& registry() {
  static Registry* r = new Registry();  // used from start-up on, never destroyed
  return *r;
}

}  // namespace

void Register(std::shared_ptr<Provider> provider) {
  if (!provider) return;
  std::unique_lock lock(registry().mu);
  const Def* def = provider->GetDef();
  if (def == nullptr) {
    spdlog::warn("Definition is not implemented, ignoring... provider={}", static_cast<const void*>(provider.get()));
    return;
  }
  registry().by_type[def->Name] = std::move(provider);
}

void UnRegister(std::string_view type) {
  std::unique_lock lock(registry().mu);
  if (auto it = registry().by_type.find(type); it != registry().by_type.end()) registry().by_type.erase(it);
}

std::map<std::string, std::shared_ptr<Provider>> ListProviders() {
  std::shared_lock lock(registry().mu);
  return {registry().by_type.begin(), registry().by_type.end()};
}

std::shared_ptr<Provider> GetProvider(std::string_view type) {
  std::shared_lock lock(registry().mu);
  auto it = registry().by_type.find(type);
  return it == registry().by_type.end() ? nullptr : it->second;
}

void InitProviders(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                   const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto) {
  for (const auto& [type, provider] : ListProviders()) provider->Init(boot, db, offer, crypto);
}

}  // namespace nurv::base
