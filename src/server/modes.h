// Process modes of nurv-server, chosen once at start-up by the keys
// mode.demo, mode.web, mode.worker and mode.cron of the configuration:
//
//   keys set               mode        routes            budget engine  job workers
//   none                   all-in-one  all 20 packages   started        yes
//   mode.web               web         all 20            started        no
//   mode.demo (± web)      demo        19 (no robots)    not started    no
//   mode.worker            worker      none              not started    yes
//   mode.worker+mode.cron  worker      none              not started    no
//
// A route-serving mode (all-in-one, web, demo) together with mode.worker or
// mode.cron is refused: the HTTP server entry is not used with those keys,
// so such a process could serve nothing it is asked to.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::server {

enum class Mode { kAllInOne, kWeb, kDemo, kWorker };

// The route decision: mode.demo, then mode.web, then mode.worker.
Mode ChooseMode(const platform::ConfigEntry& config);
// Refuses the combinations outside the table, naming the keys.
Status CheckModeKeys(const platform::ConfigEntry& config);
// The ready line of the mode ("Nurv is ready to accept connection at 8080
// with allInOne mode", "Nurv is ready is with worker mode").
std::string ReadyLine(Mode mode, int port);
// Whether the mode registers routes and starts the budget engine.
bool RegistersRoutes(Mode mode);
bool StartsBudgetEngine(Mode mode);

}  // namespace nurv::server
