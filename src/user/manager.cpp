#include "user/manager.h"

#include <set>

#include "auth/password.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"
#include "rbac/admin_config.h"

namespace nurv::user {

bool ValidEmail(std::string_view a) {
  auto at = a.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= a.size() || a.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  if (a.size() > 254) return false;
  for (unsigned char c : a) {
    if (c <= 0x20 || c == 0x7F || std::string_view("\"(),:;<>[\\]").find(char(c)) != std::string_view::npos) {
      return false;
    }
  }
  std::string_view domain = a.substr(at + 1);
  auto dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

std::string Manager::UserId(const base::ReqMeta& meta) const {
  if (meta.User) return meta.User->Id;
  return meta.Claim ? meta.Claim->UserId : std::string();
}

Result<base::User> Manager::GetUserById(base::ReqMeta& meta) {
  return base::GetUserById(*db_, meta.Claim ? meta.Claim->UserId : std::string());
}

Result<base::User> Manager::UpdateUser(base::ReqMeta& meta, const base::UpdateUserReq& req) {
  std::string id = meta.Claim ? meta.Claim->UserId : std::string();
  if (!req.Email.empty()) {
    auto current = base::GetUserById(*db_, id);
    if (!current) return Fail(current.error());
    if (req.Email != current->Email) {
      if (!ValidEmail(req.Email)) return Fail(nerr::BadRequest(Error::Plain("email: not a valid address")));
      if (!auth::CheckPassword(req.Password, current->Password)) return Fail(nerr::BadPassword());
    }
  }
  base::User change;
  change.Id = id;
  change.Avatar = req.Avatar;
  change.Email = req.Email;
  change.FullName = req.FullName;
  change.Phone = req.Phone;
  change.Language = req.Language;
  change.Currency = req.Currency;
  if (auto st = base::UpdateUser(*db_, change); !st) return Fail(st.error());
  return base::GetUserById(*db_, id);
}

Status Manager::UpdateUserPassword(base::ReqMeta& meta, const base::UpdateUserPasswordReq& req) {
  auto user = base::GetUserById(*db_, UserId(meta));
  if (!user) return Fail(user.error());
  if (!auth::CheckPassword(req.OldPassword, user->Password)) return Fail(nerr::BadPassword());
  if (auto st = auth::PasswordRule(req.NewPassword); !st) return st;
  auto hash = auth::HashPassword(req.NewPassword);
  if (!hash) return Fail(hash.error());
  return base::SetUserPassword(*db_, user->Id, *hash, false);
}

Status Manager::DeleteUser(base::ReqMeta& meta) {
  std::string id = meta.Claim ? meta.Claim->UserId : std::string();
  auto accounts = base::ListAccounts(*db_, id);
  if (!accounts) return Fail(accounts.error());
  for (const auto& account : *accounts) {
    // An account that cannot be deleted is recorded and the rest goes on.
    std::optional<platform::Operation> op;
    if (meta.Cursor) op = meta.Cursor->ClickNamed("DeleteAccount");
    auto provider = base::GetProvider(account.Type);
    Status st = provider ? provider->DeleteAccount(meta, account) : Status(Fail(nerr::BadProvider()));
    if (!st && op) (void)op->ObserveError(st.error());
  }
  if (auto st = base::DeleteDomainByUserId(*db_, id); !st) return st;
  if (auto st = rbac::ClearAdminRbacConfig(*db_, meta); !st) return st;
  auto gone = base::DeleteUserById(*db_, id);
  if (!gone) return Fail(gone.error());
  return Ok();
}

namespace {
Result<std::vector<std::string>> OwnAccountIds(base::NurvDB& db, const std::string& user_id,
                                               const std::vector<std::string>& ids) {
  auto own = base::ListAccountIds(db, user_id);
  if (!own) return Fail(own.error());
  if (ids.empty()) return std::move(*own);
  std::set<std::string, std::less<>> mine(own->begin(), own->end());
  for (const auto& id : ids) {
    if (!mine.contains(id)) return Fail(nerr::BadAccount());
  }
  return ids;
}
}  // namespace

Result<std::vector<std::string>> Manager::AccountIdsToSyncBill(base::ReqMeta& meta,
                                                               const std::vector<std::string>& ids) {
  return OwnAccountIds(*db_, UserId(meta), ids);
}

Result<std::vector<std::string>> Manager::AccountIdsToNurvAction(base::ReqMeta& meta,
                                                                 const std::vector<std::string>& ids) {
  return OwnAccountIds(*db_, UserId(meta), ids);
}

}  // namespace nurv::user
