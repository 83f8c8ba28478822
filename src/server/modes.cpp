#include "server/modes.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "platform/boot/config_entry.h"

namespace nurv::server {

Mode ChooseMode(const platform::ConfigEntry& config) {
  if (config.GetBool("mode.demo")) return Mode::kDemo;
  if (config.GetBool("mode.web")) return Mode::kWeb;
  if (config.GetBool("mode.worker")) return Mode::kWorker;
  return Mode::kAllInOne;
}

Status CheckModeKeys(const platform::ConfigEntry& config) {
  std::vector<std::string> serving;
  std::vector<std::string> working;
  for (const char* key : {"mode.demo", "mode.web"}) {
    if (config.GetBool(key)) serving.push_back(key);
  }
  for (const char* key : {"mode.worker", "mode.cron"}) {
    if (config.GetBool(key)) working.push_back(key);
  }
  constexpr std::string_view kSound =
      "a process serves routes (no mode key, mode.web or mode.demo) or works without routes (mode.worker, "
      "optionally with mode.cron)";
  if (!serving.empty() && !working.empty()) {
    return Fail(Error::Plain(fmt::format("process mode: {} cannot be combined with {}: {}", fmt::join(serving, " and "),
                                         fmt::join(working, " and "), kSound)));
  }
  if (config.GetBool("mode.cron") && !config.GetBool("mode.worker")) {
    return Fail(Error::Plain(fmt::format("process mode: mode.cron is set without mode.worker: {}", kSound)));
  }
  return Ok();
}

std::string ReadyLine(Mode mode, int port) {
  switch (mode) {
    case Mode::kAllInOne:
      return fmt::format("Nurv is ready to accept connection at {} with allInOne mode", port);
    case Mode::kWeb:
      return fmt::format("Nurv is ready to accept connection at {} with web mode", port);
    case Mode::kDemo:
      return fmt::format("Nurv is ready to accept connection at {} with demo mode", port);
    case Mode::kWorker:
      break;
  }
  return "Nurv is ready is with worker mode";
}

bool RegistersRoutes(Mode mode) { return mode != Mode::kWorker; }
bool StartsBudgetEngine(Mode mode) { return mode == Mode::kAllInOne || mode == Mode::kWeb; }

}  // namespace nurv::server
