// An account's CVM instances read live from every region of its location:
// four regions at a time, one listing-wide limiter (a burst of 40 pages, then
// one a second), three tries per page. A region that fails is reported to
// the skip callback and left out; the others are answered.
//
// Thread safety: the regions run on threads of their own; skip may be called
// from any of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cloud/tencent/api.h"

namespace nurv::base {
struct Account;
struct AccountServerV2;
struct EditTagReq;
class EditTagResourceStateMap;
}  // namespace nurv::base

namespace nurv::platform {
class Ctx;
}  // namespace nurv::platform

namespace nurv::provider::tencent {

struct CvmRegion {
  std::string Code, Name;
};

// account holds the plain key pair; regions are those of its location.
std::vector<base::AccountServerV2> ListCvmRemote(const platform::Ctx& ctx, const base::Account& account,
                                                 const std::vector<CvmRegion>& regions,
                                                 const std::function<void(const std::string&)>& skip);

// One instance (its JSON object text) as a server record of the account.
Result<base::AccountServerV2> ToServer(const base::Account& account, const CvmRegion& region,
                                       std::string_view instance);

// Replaces the request's tags and deletes its keys on every resource (by its
// XRN), one call each after a limiter token (a burst of 3, then one a
// second); the outcome of each resource goes to states. A failed resource
// does not stop the others.
void EditResourcesTags(const base::Account& account, const base::EditTagReq& req,
                       base::EditTagResourceStateMap& states);

}  // namespace nurv::provider::tencent
