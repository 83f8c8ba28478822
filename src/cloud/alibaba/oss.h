// Alibaba Cloud OSS client for export targets: put, list (version 2) and
// presigned GET, signed with the OSS4-HMAC-SHA256 scheme.
//
// Thread safety: immutable after construction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::alibaba {

using objstore::Credentials;
using objstore::SysTime;

struct OssSignInput {
  std::string method;
  std::string bucket;
  std::string key;         // empty for bucket requests
  objstore::Params query;  // decoded
  objstore::Params headers;  // content-type, content-md5 and x-oss-* are signed
};
// The hex signature and the Authorization value; the time is the x-oss-date
// header's (or query's) text.
struct OssSignature {
  std::string signature;
  std::string authorization;
};
OssSignature SignOssV4(const OssSignInput& in, const Credentials& creds, std::string_view region, SysTime at);

// "cn-hangzhou" (an "oss-" prefix is dropped).
Result<std::unique_ptr<objstore::ObjectStore>> NewOss(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now = {});

}  // namespace nurv::cloud::alibaba
