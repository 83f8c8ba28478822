// Huawei Cloud OBS client for export targets: put, list (marker listing) and
// presigned GET, signed with HMAC-SHA1 over the OBS string to sign.
//
// Thread safety: immutable after construction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::huawei {

using objstore::Credentials;
using objstore::SysTime;

struct ObsSignInput {
  std::string method;
  std::string content_md5;
  std::string content_type;
  std::string date;              // the Date header, or the Expires seconds of a link
  objstore::Params headers;      // x-obs-* are signed
  std::string resource;          // "/bucket/key" plus sub-resources
};
std::string ObsStringToSign(const ObsSignInput& in);
// Base64 of HMAC-SHA1 over the string to sign.
std::string SignObs(const ObsSignInput& in, const Credentials& creds);

Result<std::unique_ptr<objstore::ObjectStore>> NewObs(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now = {});

}  // namespace nurv::cloud::huawei
