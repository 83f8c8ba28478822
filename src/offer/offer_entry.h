// OfferEntry: the cloud reference-data entry (regions, service catalogues,
// VM sizes, exchange rates, cloud status), built by the boot framework from
// the boot document's `offer` section and kept under the kind
// "NurvOfferEntry" and the name "nurv-offer-entry".
//
// This build carries no reference data yet: the entry reads its settings
// and holds nothing else; the data service replaces it in this package.
//
// Thread safety: immutable after the boot document is loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"
#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {
class App;
}

namespace nurv::offer {

inline constexpr std::string_view kOfferEntryKind = "NurvOfferEntry";
inline constexpr std::string_view kOfferEntryName = "nurv-offer-entry";

class OfferEntry : public platform::Entry {
 public:
  struct Config {
    std::string source;  // "public" or a local copy
    bool disable_refresh = false;
    bool ignore_server = false;
    std::string logger_entry;
    std::string event_entry;
  };

  explicit OfferEntry(Config config) : config_(std::move(config)) {}

  std::string Name() const override { return std::string(kOfferEntryName); }
  std::string Kind() const override { return std::string(kOfferEntryKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}

  const Config& config() const { return config_; }

 private:
  Config config_;
};

// Reads the `offer` section (a map); a section with `enabled: false` builds
// no entry (absent means enabled).
Result<std::shared_ptr<OfferEntry>> NewOfferEntry(const YAML::Node& section);
// Ties the section "offer" to the entry kind.
void RegisterOfferEntryKind(platform::App& app);

}  // namespace nurv::offer
