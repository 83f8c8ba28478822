#include "api/admin/session.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "auth/password.h"
#include "base/core/crypto_util.h"
#include "base/core/settings_access.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::admin {

namespace {

constexpr std::string_view kSessionLabel = "nurv-admin-session:";

int64_t SystemUnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string ConfiguredPassword(const platform::ConfigEntry& config) {
  if (const char* env = std::getenv("NURV_ADMIN_PASSWORD"); env && *env) return env;
  return config.GetString("admin.password");
}

Result<std::string> RandomPassword() {
  auto bytes = base::RandomBytes(12);
  if (!bytes) return Fail(bytes.error());
  return base::Base64Encode(*bytes, base::B64::kRawUrl);
}

ConsoleAuth::ConsoleAuth(std::shared_ptr<base::SettingsStore> settings, std::string password,
                         std::string crypto_token, UnixClock now)
    : settings_(std::move(settings)),
      password_(std::move(password)),
      crypto_token_(std::move(crypto_token)),
      now_(now ? std::move(now) : UnixClock(SystemUnixNow)),
      failures_(kMaxFailedSignIns, std::chrono::seconds(60)) {}

Result<bool> ConsoleAuth::InitPassword() {
  if (!password_.empty()) return false;
  if (!settings_) return Fail(Error::Plain("no settings store"));
  auto generated = RandomPassword();
  if (!generated) return Fail(generated.error());
  auto hash = auth::HashPassword(*generated);
  if (!hash) return Fail(hash.error());
  auto inserted = settings_->InitSetting(kAdminPasswordSetting, *hash);
  if (!inserted) return Fail(inserted.error());
  if (*inserted) {
    spdlog::warn(
        "the admin console's password was generated and is not displayed; set NURV_ADMIN_PASSWORD (or "
        "admin.password) and restart to give the console a known password");
  }
  return *inserted;
}

bool ConsoleAuth::CheckPassword(std::string_view candidate) const {
  if (!password_.empty()) return base::ConstantTimeEqual(candidate, password_);
  if (!settings_) return false;
  auto stored = settings_->GetSetting(kAdminPasswordSetting);
  if (!stored || stored->Value.empty()) return false;
  return auth::CheckPassword(candidate, stored->Value);
}

std::string ConsoleAuth::Secret() const {
  if (!password_.empty()) return password_;
  if (!settings_) return {};
  auto stored = settings_->GetSetting(kAdminPasswordSetting);
  return stored ? stored->Value : std::string();
}

std::string ConsoleAuth::Sign(std::string_view secret, int64_t exp) const {
  std::string key(kSessionLabel);
  key += base::HmacSha256(crypto_token_, secret);
  return base::HexLower(base::HmacSha256(key, std::to_string(exp)));
}

Result<Session> ConsoleAuth::NewSession() const {
  std::string secret = Secret();
  if (secret.empty()) return Fail(Error::Plain("the admin console has no password"));
  Session s;
  s.exp = now_() + kSessionSeconds;
  s.token = std::to_string(s.exp) + "." + Sign(secret, s.exp);
  return s;
}

bool ConsoleAuth::ValidSession(std::string_view token) const {
  size_t dot = token.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view head = token.substr(0, dot);
  int64_t exp = 0;
  auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), exp);
  if (head.empty() || ec != std::errc() || end != head.data() + head.size()) return false;
  if (exp < now_()) return false;
  std::string secret = Secret();
  if (secret.empty()) return false;
  return base::ConstantTimeEqual(token.substr(dot + 1), Sign(secret, exp));
}

}  // namespace nurv::api::admin
