// Amazon S3 client for export targets: put, list (version 2) and presigned
// GET, signed with Signature Version 4.
//
// Thread safety: an S3 object is immutable; calls may run concurrently.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::aws {

using objstore::Credentials;
using objstore::SysTime;

inline constexpr objstore::V4Scheme kSigV4{"AWS4-HMAC-SHA256", "AWS4", "s3", "aws4_request"};

// The public S3 host of a region ("s3.<region>.amazonaws.com", ".com.cn" in
// China).
std::string S3Host(std::string_view region);

// Checks the region and bucket names before anything is built.
Result<std::unique_ptr<objstore::ObjectStore>> NewS3(Credentials creds, std::string region, std::string bucket,
                                                     std::function<SysTime()> now = {});

}  // namespace nurv::cloud::aws
