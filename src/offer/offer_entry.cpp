#include "offer/offer_entry.h"

#include <yaml-cpp/yaml.h>

#include "platform/boot/app.h"
#include "platform/boot/yaml_util.h"

namespace nurv::offer {

Result<std::shared_ptr<OfferEntry>> NewOfferEntry(const YAML::Node& section) {
  if (!section.IsMap()) return Fail(Error::Plain("boot document: the offer section must be a map"));
  auto enabled = platform::ReadBool(platform::At(section, "enabled"), "offer.enabled", true);
  if (!enabled) return Fail(enabled.error());
  if (!*enabled) return std::shared_ptr<OfferEntry>();
  OfferEntry::Config c;
  auto source = platform::ReadString(platform::At(section, "source"), "offer.source", "public");
  auto no_refresh = platform::ReadBool(platform::At(section, "disableRefresh"), "offer.disableRefresh", false);
  auto ignore = platform::ReadBool(platform::At(section, "ignoreServer"), "offer.ignoreServer", false);
  auto logger = platform::ReadString(platform::At(section, "loggerEntry"), "offer.loggerEntry", "");
  auto event = platform::ReadString(platform::At(section, "eventEntry"), "offer.eventEntry", "");
  for (const auto* err : {source ? nullptr : &source.error(), no_refresh ? nullptr : &no_refresh.error(),
                          ignore ? nullptr : &ignore.error(), logger ? nullptr : &logger.error(),
                          event ? nullptr : &event.error()}) {
    if (err) return Fail(*err);
  }
  c.source = *source;
  c.disable_refresh = *no_refresh;
  c.ignore_server = *ignore;
  c.logger_entry = *logger;
  c.event_entry = *event;
  return std::make_shared<OfferEntry>(std::move(c));
}

void RegisterOfferEntryKind(platform::App& app) {
  app.RegisterKind("offer", [](const YAML::Node& section,
                               platform::App&) -> Result<std::vector<std::shared_ptr<platform::Entry>>> {
    auto entry = NewOfferEntry(section);
    if (!entry) return Fail(entry.error());
    std::vector<std::shared_ptr<platform::Entry>> out;
    if (*entry) out.push_back(std::move(*entry));
    return out;
  });
}

}  // namespace nurv::offer
