#include "cloud/tencent/tc3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace nurv::cloud::tencent {
namespace {

// The vendor's published signature v3 example.
Tc3Output SignExample() {
  Tc3Input in;
  in.service = "cvm";
  in.host = "cvm.tencentcloudapi.com";
  in.body = R"({"Limit": 1, "Filters": [{"Values": ["\u672a\u547d\u540d"], "Name": "instance-name"}]})";
  in.timestamp = 1551113065;
  return SignTc3(in, {"AKIDz8krbsJ5yKBZQpn74WFkmLPx3EXAMPLE", "Gu5t9xGARNpq86cd98joQYCN3EXAMPLE"});
}

TEST(Tc3Sign, PublishedExample) {
  auto out = SignExample();
  EXPECT_EQ(out.payload_hash, "35e9c5b0e3ae67532d3c9f17ead6c90222632e5b1ff7f6e89887f1398934f064");
  EXPECT_EQ(out.canonical_hash, "5ffe6a04c0664d6b969fab9a13bdab201d63ee709638e2749d62a09ca18d7031");
  EXPECT_EQ(out.scope, "2019-02-25/cvm/tc3_request");
  EXPECT_EQ(out.signature, "72e494ea809ad7a8c8f7a4507b9bddcbaa8e581f516e8da2f66e2c5a96525168");
  EXPECT_EQ(out.authorization,
            "TC3-HMAC-SHA256 Credential=AKIDz8krbsJ5yKBZQpn74WFkmLPx3EXAMPLE/2019-02-25/cvm/tc3_request, "
            "SignedHeaders=content-type;host, Signature=72e494ea809ad7a8c8f7a4507b9bddcbaa8e581f516e8da2f66e2c5a96525168");
}

// The scope's day is the UTC day whatever the process's zone (the example
// falls on 2019-02-26 in Shanghai).
TEST(Tc3Sign, ScopeDayIsUtcUnderAnyZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  auto out = SignExample();
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(out.scope, "2019-02-25/cvm/tc3_request");
  EXPECT_EQ(out.signature, "72e494ea809ad7a8c8f7a4507b9bddcbaa8e581f516e8da2f66e2c5a96525168");
}

}  // namespace
}  // namespace nurv::cloud::tencent
