#include "base/core/mcp_token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace nurv::base {
namespace {

using namespace std::chrono_literals;

TEST(MCPTokenText, FormAndDigest) {
  auto p = DrawMCPToken().value();
  EXPECT_EQ(p.Text.size(), 52u);
  EXPECT_EQ(p.Text.rfind("nurv_mcp_", 0), 0u);
  EXPECT_EQ(p.Text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_", 9),
            std::string::npos);
  EXPECT_EQ(p.ID.size(), 16u);
  EXPECT_EQ(p.Digest, MCPTokenDigest(p.Text));
  EXPECT_EQ(p.Digest.size(), 64u);
  EXPECT_TRUE(HasMCPTokenForm(p.Text));
  EXPECT_NE(DrawMCPToken()->Text, p.Text);
  EXPECT_EQ(MCPTokenDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(MCPTokenText, FormCheck) {
  std::string ok = "nurv_mcp_" + std::string(43, 'A');
  EXPECT_TRUE(HasMCPTokenForm(ok));
  EXPECT_FALSE(HasMCPTokenForm(ok.substr(0, 51)));
  EXPECT_FALSE(HasMCPTokenForm(ok + "A"));
  EXPECT_FALSE(HasMCPTokenForm("nurv_mcq_" + std::string(43, 'A')));
  EXPECT_FALSE(HasMCPTokenForm(""));
  EXPECT_FALSE(HasMCPTokenForm("nurv_mc"));
}

TEST(MCPTokenRequest, NameAndLifetime) {
  std::string name80(80, 'n');
  EXPECT_EQ(CheckMCPTokenRequest("  " + name80 + "\t", 30).value(), name80);
  EXPECT_EQ(CheckMCPTokenRequest("agent", 1).value(), "agent");
  EXPECT_EQ(CheckMCPTokenRequest("agent", 365).value(), "agent");
  struct Bad {
    std::string name;
    int days;
  };
  for (const Bad& b : {Bad{"   ", 30}, Bad{"", 30}, Bad{std::string(81, 'n'), 30}, Bad{"agent", 0},
                       Bad{"agent", 366}, Bad{"agent", -1}}) {
    auto r = CheckMCPTokenRequest(b.name, b.days);
    ASSERT_FALSE(r) << b.name << " " << b.days;
    EXPECT_EQ(r.error().Text(), "invalid token name or lifetime");
  }
}

TEST(MCPTokenRecord, JsonHidesOwnerDigestAndRevocation) {
  MCPToken t;
  t.ID = "id1";
  t.UserID = "user1";
  t.Name = "n";
  t.Scope = "mcp:read";
  t.Digest = "d";
  t.CreatedAt = common::Time(1'700'000'000s);
  t.ExpiresAt = common::Time(1'700'086'400s);
  t.RevokedAt = t.CreatedAt;
  EXPECT_EQ(common::ToJson(t),
            R"({"id":"id1","name":"n","scope":"mcp:read","createdAt":"2023-11-14T22:13:20Z",)"
            R"("expiresAt":"2023-11-15T22:13:20Z","lastUsedAt":null})");
}

TEST(CalendarDays, KeepsTheWallClockAcrossZoneChanges) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 2024-03-30 12:00 CET; a day later is 12:00 CEST, 23 hours on.
  common::Time from(1'711'796'400s);
  EXPECT_EQ(AddCalendarDays(from, 1) - from, 23h);
  EXPECT_EQ(AddCalendarDays(from, 2) - from, 47h);
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  common::Time t(1'700'000'000s + 123ms);
  EXPECT_EQ(AddCalendarDays(t, 0), t);
}

}  // namespace
}  // namespace nurv::base
