// RbacSharedAccountManager: what the bill views need of the sharing model to
// read accounts another user shares with the caller. The sharing manager
// implements it.
//
// Thread safety: implementations may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace nurv::base {

struct ReqMeta;

class RbacSharedAccountManager {
 public:
  virtual ~RbacSharedAccountManager() = default;
  // The ids of the accounts shared with the user.
  virtual Result<std::vector<std::string>> ListAllSharedAccountIds(std::string_view user_id) = 0;
  // Checks the grant for the account and narrows the context to it: it then
  // acts as the grant's admin, with the grant's filter in its payload.
  virtual Status UpdateMetaForSharedAccount(ReqMeta& meta, std::string_view access_id,
                                            std::string_view account_id) = 0;
};

}  // namespace nurv::base
