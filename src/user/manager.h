// The user manager: the signed-in user's own profile, password and
// deletion, and the account lists that job requests work on.
//
// Changing the e-mail address needs the current password and a well-formed
// address, so a stolen session cannot redirect password resets; account ids
// handed to jobs must be the user's own.
//
// Thread safety: read-only after construction; any number of threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/contract/user_api.h"
#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
}
namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::user {

// A plain address: one "@" with text on both sides, a dot in the domain, no
// white space, control characters, quotes, brackets or separators.
bool ValidEmail(std::string_view address);

class Manager {
 public:
  Manager(std::shared_ptr<base::NurvDB> db, std::shared_ptr<const platform::ConfigEntry> config)
      : db_(std::move(db)), config_(std::move(config)) {}

  Result<base::User> GetUserById(base::ReqMeta& meta);
  Result<base::User> UpdateUser(base::ReqMeta& meta, const base::UpdateUserReq& req);
  Status UpdateUserPassword(base::ReqMeta& meta, const base::UpdateUserPasswordReq& req);
  Status DeleteUser(base::ReqMeta& meta);
  // The given ids when each is one of the user's accounts (else 3003); all
  // the user's account ids when none is given.
  Result<std::vector<std::string>> AccountIdsToSyncBill(base::ReqMeta& meta, const std::vector<std::string>& ids);
  Result<std::vector<std::string>> AccountIdsToNurvAction(base::ReqMeta& meta, const std::vector<std::string>& ids);

 private:
  std::string UserId(const base::ReqMeta& meta) const;

  std::shared_ptr<base::NurvDB> db_;
  std::shared_ptr<const platform::ConfigEntry> config_;
};

}  // namespace nurv::user
