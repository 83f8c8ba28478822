// The administrator console's site settings: open sign-up, the sign-up
// e-mail domains, the MCP switch and the job time limits, as rows of the
// settings store that sign-up, the site information, the MCP endpoint and
// the job engine read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/contract/job_api.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {
class SettingsStore;
}

namespace nurv::api::admin {

struct SettingsView {
  bool SignupOpen = false;
  std::vector<std::string> SignupDomains;
  base::JobLimits JobLimits;
  bool McpEnabled = false;
  static void Describe(common::RecordBuilder<SettingsView>& b);
};

// Every member optional: an absent one leaves its setting unchanged.
struct SettingsUpdate {
  std::optional<bool> SignupOpen;
  std::optional<std::vector<std::string>> SignupDomains;
  std::optional<bool> McpEnabled;
  std::optional<base::JobLimits> JobLimits;
  static void Describe(common::RecordBuilder<SettingsUpdate>& b);
};

// A refusal with its HTTP status (400 for bad values, 500 for the store).
struct SettingsRefusal {
  int status = 500;
  std::string message;
};

Result<SettingsView> ReadSettings(base::SettingsStore& store);
// Applies the present members in order, each stored at once; the first
// refusal stops (what was stored before it stays).
std::optional<SettingsRefusal> ApplySettings(base::SettingsStore& store, const SettingsUpdate& update);

}  // namespace nurv::api::admin
