#include "api/admin/settings.h"

#include <algorithm>
#include <cctype>

#include "api/admin/users.h"
#include "base/core/settings_access.h"
#include "common/round.h"
#include "jobs/limits.h"

namespace nurv::api::admin {

namespace {

constexpr std::string_view kSignupOpen = "signup_open";
constexpr std::string_view kSignupDomains = "signup_domains";
constexpr std::string_view kMcpEnabled = "mcp_enabled";

SettingsRefusal StoreFailure(const Error& e) { return {500, OperatorText(e)}; }

}  // namespace

void SettingsView::Describe(common::RecordBuilder<SettingsView>& b) {
  NURV_FIELD(b, SignupOpen, "signupOpen");
  NURV_FIELD(b, SignupDomains, "signupDomains");
  NURV_FIELD(b, JobLimits, "jobLimits");
  NURV_FIELD(b, McpEnabled, "mcpEnabled");
}

void SettingsUpdate::Describe(common::RecordBuilder<SettingsUpdate>& b) {
  NURV_FIELD(b, SignupOpen, "signupOpen");
  NURV_FIELD(b, SignupDomains, "signupDomains");
  NURV_FIELD(b, McpEnabled, "mcpEnabled");
  NURV_FIELD(b, JobLimits, "jobLimits");
}

Result<SettingsView> ReadSettings(base::SettingsStore& store) {
  SettingsView v;
  auto open = store.GetSetting(kSignupOpen);
  if (!open) return Fail(open.error());
  v.SignupOpen = open->Value == "true";
  auto domains = store.GetSetting(kSignupDomains);
  if (!domains) return Fail(domains.error());
  std::string_view rest = domains->Value;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view part = common::TrimAsciiSpace(rest.substr(0, comma));
    if (!part.empty()) v.SignupDomains.emplace_back(part);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  auto limits = jobs::LoadLimits(store);
  if (!limits) return Fail(limits.error());
  v.JobLimits = *limits;
  auto mcp = store.GetSetting(kMcpEnabled);
  if (!mcp) return Fail(mcp.error());
  v.McpEnabled = mcp->Value == "true";
  return v;
}

std::optional<SettingsRefusal> ApplySettings(base::SettingsStore& store, const SettingsUpdate& update) {
  auto flag = [&](std::string_view key, const std::optional<bool>& v) -> std::optional<SettingsRefusal> {
    if (!v) return std::nullopt;
    if (auto st = store.SetSetting(key, *v ? "true" : "false"); !st) return StoreFailure(st.error());
    return std::nullopt;
  };
  if (auto r = flag(kSignupOpen, update.SignupOpen)) return r;
  if (auto r = flag(kMcpEnabled, update.McpEnabled)) return r;
  if (update.SignupDomains) {
    std::string joined;
    for (const auto& raw : *update.SignupDomains) {
      std::string d(common::TrimAsciiSpace(raw));
      if (d.starts_with('@')) d.erase(0, 1);
      std::transform(d.begin(), d.end(), d.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (d.empty()) continue;
      if (d.find('.') == std::string::npos || d.find_first_of(" @,/") != std::string::npos) {
        return SettingsRefusal{400, d + " is not a domain"};
      }
      if (!joined.empty()) joined += ",";
      joined += d;
    }
    if (auto st = store.SetSetting(kSignupDomains, joined); !st) return StoreFailure(st.error());
  }
  if (update.JobLimits) {
    const auto& l = *update.JobLimits;
    if (l.OpsMinutes < 5 || l.OpsMinutes > 360) return SettingsRefusal{400, "opsMinutes must be 5 to 360"};
    if (l.SyncMinutes < 30 || l.SyncMinutes > 1440) return SettingsRefusal{400, "syncMinutes must be 30 to 1440"};
    if (auto st = jobs::SaveLimits(store, jobs::Limits(l)); !st) return StoreFailure(st.error());
  }
  return std::nullopt;
}

}  // namespace nurv::api::admin
