// Baidu BOS client for export targets: put, list (marker listing) and
// presigned GET, signed with bce-auth-v1. BOS answers listings in JSON.
//
// Thread safety: immutable after construction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::baidu {

using objstore::Credentials;
using objstore::SysTime;

struct BosSignInput {
  std::string method;
  std::string path;          // encoded canonical path
  objstore::Params query;    // decoded
  objstore::Params headers;  // all are signed
  int expiration_seconds = 1800;
};
struct BosSignature {
  std::string signature;      // hex
  std::string authorization;  // bce-auth-v1/ak/time/expiration/headers/signature
};
BosSignature SignBos(const BosSignInput& in, const Credentials& creds, SysTime at);

Result<objstore::ObjectPage> ParseBosListing(std::string_view body);

// Region "bj", "gz", "su", ...
Result<std::unique_ptr<objstore::ObjectStore>> NewBos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now = {});

}  // namespace nurv::cloud::baidu
