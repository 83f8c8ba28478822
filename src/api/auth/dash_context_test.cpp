#include <gtest/gtest.h>

#include "api/auth/dash_context.h"

namespace nurv::api::auth {
namespace {

TEST(DashContext, FromRemoteUrlAndDomain) {
  struct Case {
    std::string remote, domain, label, url, host;
  };
  for (const auto& c : {
           Case{"https://api.x.test:8443", "", "api.x.test:8443", "https://console.x.test:8443", "console.x.test:8443"},
           Case{" http://localhost:8080 ", "cn", "localhost", "http://localhost:3000", "localhost:3000"},
           Case{"http://127.0.0.1:9", "", "localhost", "http://localhost:3000", "localhost:3000"},
           Case{"console.x.test", "", "private", "console.x.test", "console.x.test"},
           Case{"https://nurv.corp.test", "", "private", "https://nurv.corp.test", "nurv.corp.test"},
           Case{"https://api.nurv.cn", "", "nurv.cn", "https://console.nurv.cn", "console.nurv.cn"},
           Case{"", "cn", "nurv.cn", "https://console.nurv.cn", "console.nurv.cn"},
           Case{"", "com", "nurv.com", "https://console.nurv.com", "console.nurv.com"},
           Case{"", "CN", "localhost", "http://localhost:3000", "localhost:3000"},
       }) {
    auto r = ResolveDashContext(c.remote, c.domain);
    EXPECT_EQ(r.EnvLabel, c.label) << c.remote << "|" << c.domain;
    EXPECT_EQ(r.DashUrl, c.url) << c.remote << "|" << c.domain;
    EXPECT_EQ(r.DisplayHost, c.host) << c.remote << "|" << c.domain;
  }
}

}  // namespace
}  // namespace nurv::api::auth
