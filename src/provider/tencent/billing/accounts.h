// Tencent Cloud accounts: a new account proven by its key's identity, an
// update that proves a replaced key pair again, and the identity entries of
// Ext, which only the provider's answer may write.
//
// Thread safety: an account is changed in place; callers do not share one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/tencent/api.h"
#include "error/error.h"

namespace nurv::base {
struct Account;
struct CreateAccountReq;
struct UpdateAccountReq;
}  // namespace nurv::base

namespace nurv::provider::common {
class CredentialCodec;
}  // namespace nurv::provider::common

namespace nurv::provider::tencent {

// What the provider definition fixes for its accounts.
struct AccountDefaults {
  std::string Version = "v1";
  std::string Name = "TencentCloud";
  std::string Source = "API";
  std::vector<std::string> Groups = {"total"};
  std::string ConsoleChina, ConsoleGlobal;
};

// Proves a plain key pair; the default asks the STS service.
using IdentityProbe =
    std::function<Result<cloud::tencent::CallerIdentity>(const std::string& access_key, const std::string& secret_key)>;
IdentityProbe StsIdentity();

// The new account (not stored yet) with its secret in stored form.
Result<base::Account> CreateAccount(const common::CredentialCodec& codec, const AccountDefaults& def,
                                    std::string_view claim_user_id, const base::CreateAccountReq& req,
                                    const IdentityProbe& identity);
// The stored account changed by the request; a new key pair is proven and
// stored encrypted. The identity entries of Ext are never taken from the
// request.
Status UpdateAccount(const common::CredentialCodec& codec, const AccountDefaults& def, base::Account& account,
                     const base::UpdateAccountReq& req, const IdentityProbe& identity);

}  // namespace nurv::provider::tencent
