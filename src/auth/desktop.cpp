#include "auth/desktop.h"

#include <optional>

#include "base/core/crypto_util.h"

namespace nurv::auth {


bool ValidChallenge(std::string_view challenge) {
  if (challenge.size() != 43) return false;
  for (unsigned char c : challenge) {
    if (!(std::isalnum(c) || c == '-' || c == '_') || c > 127) return false;
  }
  return true;
}

bool ValidExchange(std::string_view code, std::string_view verifier) {
  if (code.size() != 43 || verifier.size() < 43 || verifier.size() > 128) return false;
  return verifier.find_first_of(" \t\r\n") == std::string_view::npos;
}

std::string S256(std::string_view verifier) { return base::Base64Encode(base::Sha256(verifier), base::B64::kRawUrl); }

DesktopGrants::DesktopGrants(Clock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point DesktopGrants::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

Result<std::string> DesktopGrants::desktopLoginCodeValue() {
  auto raw = base::RandomBytes(32);
  if (!raw) return Fail(raw.error());
  return base::Base64Encode(*raw, base::B64::kRawUrl);
}

Result<std::string> DesktopGrants::createDesktopGrant(std::string_view user_id, std::string_view challenge) {
  auto code = desktopLoginCodeValue();
  if (!code) return Fail(code.error());
  std::string key = base::Sha256(*code);
  std::lock_guard lock(mu_);
  auto now = Now();
  std::erase_if(grants_, [&](const auto& kv) { return kv.second.expires < now; });
  grants_[key] = Grant{std::string(user_id), std::string(challenge), now + kLifetime};
  return std::move(*code);
}

DesktopGrants::Consumed DesktopGrants::consumeDesktopGrant(std::string_view code, std::string_view verifier) {
  std::string key = base::Sha256(code);
  std::optional<Grant> grant;
  {
    std::lock_guard lock(mu_);
    if (auto it = grants_.find(key); it != grants_.end()) {
      grant = std::move(it->second);
      grants_.erase(it);
    }
  }
  Consumed out;
  if (!grant) return out;
  out.user_id = grant->userID;
  std::string computed = S256(verifier);
  out.ok = Now() < grant->expires && base::ConstantTimeEqual(computed, grant->challenge);
  return out;
}

size_t DesktopGrants::Size() {
  std::lock_guard lock(mu_);
  return grants_.size();
}

}  // namespace nurv::auth
