#include "rbac/admin_config.h"

#include "base/db/nurvdb_rbac.h"
#include "error/nerr.h"

namespace nurv::rbac {

Status ClearAdminRbacConfig(base::NurvDB& db, std::string_view admin_id) {
  if (auto st = base::DeleteRbacUsersByAdminId(db, admin_id); !st) return st;
  return base::DeleteRbacTeamsByAdminId(db, admin_id);
}

Status ClearAdminRbacConfig(base::NurvDB& db, base::ReqMeta& meta) {
  if (!meta.Claim || meta.Claim->UserId.empty()) return Fail(nerr::MissingJwt());
  return ClearAdminRbacConfig(db, meta.Claim->UserId);
}

}  // namespace nurv::rbac
