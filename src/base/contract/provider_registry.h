// The provider registry: every adapter registers under its definition name
// (the value of an account's `Type`), services find it with GetProvider, and
// start-up initialises every registered adapter with InitProviders. The
// server fills the registry from its one list (RegisterProviders in
// src/server) before start-up; there is no self-registration.
//
// Thread safety: one read-write lock guards the registry. Register and
// UnRegister write; GetProvider and ListProviders read, so lookups from any
// number of threads run in parallel. Adapter operations never run under the
// lock except GetDef in Register; InitProviders calls Init on a copy, so an
// adapter may unregister itself while it initialises.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/contract/provider.h"

namespace nurv::base {

// Stores the adapter under its definition's name; a later registration
// under the same name replaces the earlier one. An adapter without a
// definition is skipped with the warning "Definition is not implemented,
// ignoring...".
void Register(std::shared_ptr<Provider> provider);
// Removes the adapter of a type; nothing when there is none.
void UnRegister(std::string_view type);
// A copy of the registry: changing it leaves the registry as it is.
std::map<std::string, std::shared_ptr<Provider>> ListProviders();
// The adapter of a type (exact, case-sensitive), or null: never registered,
// disabled at start-up, or an empty type.
std::shared_ptr<Provider> GetProvider(std::string_view type);

// Calls Init of every adapter of a copy of the registry, one after another
// on the calling thread, with the raw boot document, the main database
// gateway, the reference-data entry and the key ring. Afterwards only
// enabled adapters remain registered.
void InitProviders(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                   const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto);

}  // namespace nurv::base
