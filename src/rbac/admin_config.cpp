#include "rbac/admin_config.h"

#include "base/db/nurvdb_rbac.h"
#include "error/nerr.h"

namespace nurv::rbac {

Status ClearAdminRbacConfig(base::NurvDB& db, base::ReqMeta& meta) {
  if (!meta.Claim || meta.Claim->UserId.empty()) return Fail(nerr::MissingJwt());
  if (auto st = base::DeleteRbacUsersByAdminId(db, meta.Claim->UserId); !st) return st;
  return base::DeleteRbacTeamsByAdminId(db, meta.Claim->UserId);
}

}  // namespace nurv::rbac
