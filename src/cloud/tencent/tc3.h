// The signature of Tencent Cloud API 3.0 calls (TC3-HMAC-SHA256): a pure
// function of the request, the keys and the moment; the service name is
// passed in rather than read from the host, so a test host signs the same.
#pragma once

#include <cstdint>
#include <string>

#include "cloud/objstore/objstore.h"

namespace nurv::cloud::tencent {

inline constexpr const char* kTc3Algorithm = "TC3-HMAC-SHA256";
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

struct Tc3Input {
  std::string service;  // "cvm"
  std::string host;     // the Host header as sent
  std::string content_type = kJsonContentType;
  std::string body;
  int64_t timestamp = 0;  // Unix seconds
};

struct Tc3Output {
  std::string payload_hash;          // hex SHA-256 of the body
  std::string canonical_request;
  std::string canonical_hash;        // hex SHA-256 of the canonical request
  std::string scope;                 // "2019-02-25/cvm/tc3_request", the day in UTC
  std::string signature;             // hex
  std::string authorization;         // the whole Authorization header
};

// Signed headers are always content-type and host; POST to "/" with no query.
Tc3Output SignTc3(const Tc3Input& in, const objstore::Credentials& creds);

}  // namespace nurv::cloud::tencent
