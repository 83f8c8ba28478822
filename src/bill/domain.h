// Domains of the bill manager: creating one for the request's user.
//
// Thread safety: stateless; safe from any thread.
#pragma once

#include "base/alloc/domain.h"
#include "base/contract/domain_api.h"
#include "base/core/req_meta.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::bill {

// A domain of the claim's user with the request's name and description and
// an empty ruleset "default"; 4004 "Domain exist" when the user already has
// one of that name, 1003 when the database fails.
Result<base::Domain> CreateDomain(base::NurvDB& db, base::ReqMeta& meta, const base::CreateDomainReq& req);

}  // namespace nurv::bill
