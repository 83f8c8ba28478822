#include "bill/domain.h"

#include "base/db/nurvdb_accounts.h"
#include "error/nerr.h"

namespace nurv::bill {

Result<base::Domain> CreateDomain(base::NurvDB& db, base::ReqMeta& meta, const base::CreateDomainReq& req) {
  if (!meta.Claim || meta.Claim->UserId.empty()) return Fail(nerr::MissingJwt());
  const std::string& owner = meta.Claim->UserId;
  auto exists = base::DomainExistWithName(db, owner, req.Name);
  if (!exists) return Fail(exists.error());
  if (*exists) return Fail(nerr::ConflictDomain());
  base::Domain d;
  d.Name = req.Name;
  d.Desc = req.Desc;
  d.UserId = owner;
  if (auto st = base::CreateDomain(db, d); !st) return Fail(st.error());
  return d;
}

}  // namespace nurv::bill
