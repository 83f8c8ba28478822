#include "api/auth/dash_context.h"

#include <boost/url/parse.hpp>

#include "common/round.h"

namespace nurv::api::auth {

namespace {

struct HostedSite {
  std::string_view api_host;
  std::string_view label;
  std::string_view console_host;
};
constexpr HostedSite kChinaSite{"api.nurv.cn", "nurv.cn", "console.nurv.cn"};
constexpr HostedSite kGlobalSite{"api.nurv.com", "nurv.com", "console.nurv.com"};

DashContext Site(const HostedSite& s) {
  return {std::string(s.label), "https://" + std::string(s.console_host), std::string(s.console_host)};
}
DashContext Local() { return {"localhost", "http://localhost:3000", "localhost:3000"}; }

}  // namespace

DashContext ResolveDashContext(std::string_view remote_url_in, std::string_view domain_in) {
  std::string remote(common::TrimAsciiSpace(remote_url_in));
  std::string domain(common::TrimAsciiSpace(domain_in));
  if (!remote.empty()) {
    auto u = boost::urls::parse_uri_reference(remote);
    if (!u || u->encoded_host().empty()) return {"private", remote, remote};
    std::string host(u->encoded_host_and_port());
    for (const auto* s : {&kChinaSite, &kGlobalSite}) {
      if (host == s->api_host) return Site(*s);
    }
    if (host.find("localhost") != std::string::npos || host.starts_with("127.0.0.1")) return Local();
    std::string scheme(u->scheme());
    if (host.starts_with("api.")) {
      std::string display = "console." + host.substr(4);
      return {host, scheme + "://" + display, display};
    }
    return {"private", scheme + "://" + host, host};
  }
  if (domain == "cn") return Site(kChinaSite);
  if (domain == "com") return Site(kGlobalSite);
  return Local();
}

}  // namespace nurv::api::auth
