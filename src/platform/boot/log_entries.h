// LoggerEntry and EventEntry: the process loggers of the boot document's
// `logger` and `event` sections, and RegisterStandardKinds, which ties the
// `config`, `logger` and `event` sections to their entry kinds.
//
// Items of both sections: `name`, `default` (the entry found when a reader
// asks for the default one), `outputPaths` ("stdout", "stderr" or a file
// path; ["stdout"] when absent) and `level` (trace, debug, info, warn, error;
// info when absent). Event items may carry `encoding`; events are always
// written flattened on one line.
//
// Thread safety: the loggers and events are safe for concurrent use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boot/entry.h"
#include "platform/boot/event.h"

namespace spdlog {
class logger;
}

namespace nurv::platform {

class App;

class LoggerEntry : public Entry {
 public:
  static constexpr std::string_view kKind = "LoggerEntry";

  LoggerEntry(std::string name, bool is_default, std::shared_ptr<spdlog::logger> logger);
  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override;

  bool IsDefault() const { return default_; }
  const std::shared_ptr<spdlog::logger>& Logger() const { return logger_; }

 private:
  std::string name_;
  bool default_;
  std::shared_ptr<spdlog::logger> logger_;
};

class EventEntry : public Entry {
 public:
  static constexpr std::string_view kKind = "EventEntry";

  EventEntry(std::string name, bool is_default, std::shared_ptr<spdlog::logger> sink);
  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override;

  bool IsDefault() const { return default_; }
  std::shared_ptr<Event> NewEvent(std::string operation) const;
  // Finishes the event and writes its line.
  void Finish(Event& event) const;

 private:
  std::string name_;
  bool default_;
  std::shared_ptr<spdlog::logger> sink_;
};

// The entries used when a document names none: standard output.
std::shared_ptr<LoggerEntry> StdoutLoggerEntry();
std::shared_ptr<EventEntry> StdoutEventEntry();

// The default entry of a kind (its `default` flag set, the first of several),
// else the standard-output one.
std::shared_ptr<LoggerEntry> DefaultLoggerEntry(const App& app);
std::shared_ptr<EventEntry> DefaultEventEntry(const App& app);

// Registers the kinds of the sections "config", "logger" and "event".
void RegisterStandardKinds(App& app);

}  // namespace nurv::platform
