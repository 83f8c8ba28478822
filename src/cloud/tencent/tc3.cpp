#include "cloud/tencent/tc3.h"

#include <chrono>

namespace nurv::cloud::tencent {

using objstore::Hex;
using objstore::HmacSha256;
using objstore::Sha256;

Tc3Output SignTc3(const Tc3Input& in, const objstore::Credentials& creds) {
  Tc3Output out;
  out.payload_hash = Hex(Sha256(in.body));
  out.canonical_request = "POST\n/\n\ncontent-type:" + in.content_type + "\nhost:" + in.host +
                          "\n\ncontent-type;host\n" + out.payload_hash;
  out.canonical_hash = Hex(Sha256(out.canonical_request));
  auto at = std::chrono::system_clock::time_point(std::chrono::seconds(in.timestamp));
  auto day = objstore::IsoExtended(at).substr(0, 10);
  out.scope = day + "/" + in.service + "/tc3_request";
  std::string to_sign =
      std::string(kTc3Algorithm) + "\n" + std::to_string(in.timestamp) + "\n" + out.scope + "\n" + out.canonical_hash;
  auto key = HmacSha256("TC3" + creds.secret_key, day);
  key = HmacSha256(key, in.service);
  key = HmacSha256(key, "tc3_request");
  out.signature = Hex(HmacSha256(key, to_sign));
  out.authorization = std::string(kTc3Algorithm) + " Credential=" + creds.access_key + "/" + out.scope +
                      ", SignedHeaders=content-type;host, Signature=" + out.signature;
  return out;
}

}  // namespace nurv::cloud::tencent
