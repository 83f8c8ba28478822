// Tencent Cloud COS client for export targets: put, list (marker listing)
// and presigned GET, signed with q-sign-algorithm=sha1.
//
// Thread safety: immutable after construction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::tencent {

using objstore::Credentials;
using objstore::SysTime;

struct CosSignInput {
  std::string method;
  std::string path;          // decoded, beginning with "/"
  objstore::Params query;    // decoded
  objstore::Params headers;  // all are signed
  std::string key_time;      // "start;end" in Unix seconds
};
// The whole authorization text (q-sign-algorithm=sha1&q-ak=...&q-signature=...).
struct CosSignature {
  std::string signature;
  std::string authorization;
};
CosSignature SignCos(const CosSignInput& in, const Credentials& creds);

// Bucket "name-appid", region "ap-guangzhou".
Result<std::unique_ptr<objstore::ObjectStore>> NewCos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now = {});

}  // namespace nurv::cloud::tencent
