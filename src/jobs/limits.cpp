#include "jobs/limits.h"

#include <algorithm>

#include "base/core/settings_access.h"
#include "base/db/shared_db_state.h"
#include "pgentry/shared_db.h"

namespace nurv::jobs {

Status Limits::Validate() const { return base::ValidateJobLimits(*this); }

std::chrono::minutes Limits::Of(std::string_view kind) const {
  return std::chrono::minutes(kind == "sync" ? SyncMinutes : OpsMinutes);
}

std::chrono::minutes Limits::Rescue() const {
  return std::chrono::minutes(std::max(OpsMinutes, SyncMinutes) * 3 / 2);
}

Result<Limits> LoadLimits(base::SettingsStore& db) {
  auto s = db.GetSetting(kLimitsSetting);
  if (!s) return Fail(s.error());
  if (s->Value.empty()) return Limits{};
  auto l = common::FromJson<base::JobLimits>(s->Value);
  if (!l || !base::ValidateJobLimits(*l)) return Limits{};
  return Limits(*l);
}

Status SaveLimits(base::SettingsStore& db, const Limits& l) {
  if (auto st = l.Validate(); !st) return st;
  return db.SetSetting(kLimitsSetting, common::ToJson(static_cast<const base::JobLimits&>(l)));
}

std::string QueueFor(std::string_view cls, std::string_view user_id) {
  if (!base::SharedDbEnabled()) return std::string(cls);
  std::string out = "u_";
  bool run = false;
  for (char ch : user_id) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
      run = false;
    } else if (!run) {
      out += '-';
      run = true;
    }
  }
  out += '_';
  out += cls;
  return out;
}

std::string Queue(std::string_view cls) {
  if (!base::SharedDbEnabled()) return std::string(cls);
  std::string owner = pgentry::OwnerUserId();
  if (owner.empty()) return {};
  return QueueFor(cls, owner);
}

void Owner::Describe(common::RecordBuilder<Owner>& b) {
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, AccountId, "accountId").OmitEmpty();
  NURV_FIELD(b, AccountName, "accountName").OmitEmpty();
  NURV_FIELD(b, AccountType, "accountType").OmitEmpty();
}

}  // namespace nurv::jobs
