// Where this deployment's web console is, as the robot gateway shows it:
// from the configuration's `remoteurl` and `domain`, read on every call.
#pragma once

#include <string>
#include <string_view>

namespace nurv::api::auth {

struct DashContext {
  std::string EnvLabel;
  std::string DashUrl;
  std::string DisplayHost;
};

DashContext ResolveDashContext(std::string_view remote_url, std::string_view domain);

}  // namespace nurv::api::auth
