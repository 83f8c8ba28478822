// Small helpers shared by the sharing manager's sources.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/req_meta.h"
#include "base/model/account.h"
#include "base/alloc/rbac.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::rbac::detail {

// The user id of the context's claim; empty without a claim.
inline std::string Caller(const base::ReqMeta& meta) { return meta.Claim ? meta.Claim->UserId : std::string(); }

inline bool Contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A grant's "domainId" when it is a non-empty string; unreadable JSON is
// returned as it is, anything else is 12004.
Result<std::string> GrantDomainId(const common::RawJson& attributes);

// The account's fields of a shared account, with the grant id and groups.
base::SharedAccount SharedAccountOf(const base::Account& acc, std::string access_id, std::vector<std::string> groups);

}  // namespace nurv::rbac::detail
