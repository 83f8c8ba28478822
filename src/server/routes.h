// The one list of API packages: their routes are registered in this order
// on the HTTP server of the wiring record.
#pragma once

#include <string>
#include <vector>

namespace nurv::global {
struct NurvEntries;
}

namespace nurv::server {

// Registers the routes of every API package in order; demo mode leaves out
// the robot-webhook package. Returns the packages registered, by name.
std::vector<std::string> RegisterRoutes(const global::NurvEntries& entries, bool demo);

}  // namespace nurv::server
