// Volcengine TOS client for export targets: put, list (type 2) and presigned
// GET, signed with TOS4-HMAC-SHA256. TOS answers listings in JSON.
//
// Thread safety: immutable after construction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::volcengine {

using objstore::Credentials;
using objstore::SysTime;

inline constexpr objstore::V4Scheme kTos4{"TOS4-HMAC-SHA256", "", "tos", "request"};

Result<objstore::ObjectPage> ParseTosListing(std::string_view body);

// Region "cn-beijing".
Result<std::unique_ptr<objstore::ObjectStore>> NewTos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now = {});

}  // namespace nurv::cloud::volcengine
