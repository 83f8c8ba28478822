#include "platform/boot/log_entries.h"

#include <fmt/format.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/yaml_util.h"

namespace nurv::platform {

LoggerEntry::LoggerEntry(std::string name, bool is_default, std::shared_ptr<spdlog::logger> logger)
    : name_(std::move(name)), default_(is_default), logger_(std::move(logger)) {}

void LoggerEntry::Interrupt() { logger_->flush(); }

EventEntry::EventEntry(std::string name, bool is_default, std::shared_ptr<spdlog::logger> sink)
    : name_(std::move(name)), default_(is_default), sink_(std::move(sink)) {}

void EventEntry::Interrupt() { sink_->flush(); }

std::shared_ptr<Event> EventEntry::NewEvent(std::string operation) const {
  return std::make_shared<Event>(std::move(operation));
}

void EventEntry::Finish(Event& event) const {
  event.Finish();
  sink_->info(event.Flatten());
}

namespace {

Result<std::shared_ptr<spdlog::logger>> MakeLogger(const std::string& name, const YAML::Node& item) {
  auto paths = ReadStrings(Child(item, "outputPaths"), name + ".outputPaths");
  if (!paths) return Fail(paths.error());
  if (paths->empty()) paths->push_back("stdout");
  std::vector<spdlog::sink_ptr> sinks;
  for (const auto& p : *paths) {
    if (p == "stdout") {
      sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    } else if (p == "stderr") {
      sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    } else {
      try {
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(p));
      } catch (const std::exception& e) {
        return Fail(Error::Plain(fmt::format("logger {}: output {}: {}", name, p, e.what())));
      }
    }
  }
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  auto level = ReadString(Child(item, "level"), name + ".level", "info");
  if (!level) return Fail(level.error());
  auto lv = spdlog::level::from_str(*level);
  if (lv == spdlog::level::off && *level != "off") {
    return Fail(Error::Plain(fmt::format("logger {}: unknown level {:?}", name, *level)));
  }
  logger->set_level(lv);
  return logger;
}

template <class E>
Result<std::vector<std::shared_ptr<Entry>>> BuildLogEntries(const YAML::Node& section) {
  std::vector<std::shared_ptr<Entry>> out;
  if (!section.IsSequence()) return Fail(Error::Plain("boot document: a logger section must be a list"));
  for (const auto& item : section) {
    auto name = ReadString(Child(item, "name"), "logger name");
    if (!name) return Fail(name.error());
    if (name->empty()) return Fail(Error::Plain("boot document: a logger item has no name"));
    auto def = ReadBool(Child(item, "default"), *name + ".default");
    if (!def) return Fail(def.error());
    auto logger = MakeLogger(*name, item);
    if (!logger) return Fail(logger.error());
    out.push_back(std::make_shared<E>(*name, *def, std::move(*logger)));
  }
  return out;
}

Result<std::vector<std::shared_ptr<Entry>>> BuildConfigEntries(const YAML::Node& section) {
  std::vector<std::shared_ptr<Entry>> out;
  if (!section.IsSequence()) return Fail(Error::Plain("boot document: the config section must be a list"));
  for (const auto& item : section) {
    auto name = ReadString(Child(item, "name"), "config name");
    if (!name) return Fail(name.error());
    if (name->empty()) return Fail(Error::Plain("boot document: a config item has no name"));
    YAML::Node content = Child(item, "content");
    if (content.IsDefined() && !content.IsNull() && !content.IsMap()) {
      return Fail(Error::Plain(fmt::format("boot document: config {}: content must be a map", *name)));
    }
    out.push_back(std::make_shared<ConfigEntry>(*name, content));
  }
  return out;
}

template <class E>
std::shared_ptr<E> DefaultOf(const App& app, std::string_view kind) {
  for (const auto& e : app.FindKind(kind)) {
    auto typed = std::dynamic_pointer_cast<E>(e);
    if (typed && typed->IsDefault()) return typed;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<LoggerEntry> StdoutLoggerEntry() {
  static auto entry = std::make_shared<LoggerEntry>(
      "stdout", true, std::make_shared<spdlog::logger>("stdout", std::make_shared<spdlog::sinks::stdout_sink_mt>()));
  return entry;
}

std::shared_ptr<EventEntry> StdoutEventEntry() {
  static auto entry = std::make_shared<EventEntry>(
      "stdout", true, std::make_shared<spdlog::logger>("event", std::make_shared<spdlog::sinks::stdout_sink_mt>()));
  return entry;
}

std::shared_ptr<LoggerEntry> DefaultLoggerEntry(const App& app) {
  auto e = DefaultOf<LoggerEntry>(app, LoggerEntry::kKind);
  return e ? e : StdoutLoggerEntry();
}

std::shared_ptr<EventEntry> DefaultEventEntry(const App& app) {
  auto e = DefaultOf<EventEntry>(app, EventEntry::kKind);
  return e ? e : StdoutEventEntry();
}

void RegisterStandardKinds(App& app) {
  app.RegisterKind("config", [](const YAML::Node& s, App&) { return BuildConfigEntries(s); });
  app.RegisterKind("logger", [](const YAML::Node& s, App&) { return BuildLogEntries<LoggerEntry>(s); });
  app.RegisterKind("event", [](const YAML::Node& s, App&) { return BuildLogEntries<EventEntry>(s); });
}

}  // namespace nurv::platform
