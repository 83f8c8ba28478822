// An in-process Tencent Cloud API on 127.0.0.1 for tests: every client call
// reaches it through the endpoint override while the object lives. It checks
// each signature against the test key, dispatches on the scope's service and
// X-TC-Action, serves what the test loaded, answers scripted faults, limits
// the rate per key, and records every request.
//
// Thread safety: all members may be called while the server answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/objstore/objstore.h"

namespace nurv::http {
class Context;
}  // namespace nurv::http
namespace nurv::cloud::testing {
class LoopbackPeer;
}  // namespace nurv::cloud::testing

namespace nurv::cloud::tencent::testing {

inline const objstore::Credentials kTestKeys{"AKIDnurvTestKey0000000000000000", "nurvTestSecretKey00000000000000"};

class FakeApi {
 public:
  struct Seen {
    std::string service, action, version, region, language, body;
    std::string error_code;  // what was answered; empty on success
  };
  // One scripted answer for the next call of an action, in place of the
  // ordinary one.
  struct Fault {
    int http_status = 0;           // non-zero: this status with an empty body
    std::string code, message;     // an API error ("InternalError", ...)
    std::chrono::milliseconds delay{0};  // answer this late (then ordinarily, unless code/status)
  };
  // Bill-detail lines of one month ("2025-03"), each a JSON object text.
  struct Month {
    std::vector<std::string> lines;
    std::string error_code;       // answer every call of the month with this code
    bool empty_page_early = false;  // the second page comes back empty before Total
    bool omit_total = false;
  };

  FakeApi();
  ~FakeApi();
  FakeApi(const FakeApi&) = delete;
  FakeApi& operator=(const FakeApi&) = delete;

  // Whole "Response" objects (without RequestId) for the simple calls.
  void SetResponse(std::string service, std::string action, std::string response_json);
  // CAM lists, served page by page ("Page"/"Rp" or "Offset"/"Limit") with
  // TotalNum; entries are JSON object texts.
  void SetCamList(std::string action, std::vector<std::string> entries);
  // Attached policies of a user: (PolicyId, PolicyName); documents by id.
  void SetPolicies(uint64_t uin, std::vector<std::pair<int64_t, std::string>> policies);
  void SetPolicyDocument(int64_t id, std::string name, std::string document);
  void SetMonth(std::string month, Month m);
  // CVM instances of a region (JSON object texts).
  void SetInstances(std::string region, std::vector<std::string> instances);
  // At most n calls per key in any second; more get RequestLimitExceeded.
  void SetRateLimit(int n);
  void Script(std::string action, Fault f);

  std::vector<Seen> seen();
  // The bodies of ModifyResourceTags calls.
  std::vector<std::string> tag_edits();

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string error_code;
  };
  void Serve(http::Context& ctx);
  Answer Dispatch(const Seen& s);

  std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> responses_;
  std::map<std::string, std::vector<std::string>> cam_lists_;
  std::map<uint64_t, std::vector<std::pair<int64_t, std::string>>> policies_;
  std::map<int64_t, std::pair<std::string, std::string>> documents_;
  std::map<std::string, Month> months_;
  std::map<std::string, std::vector<std::string>> instances_;
  std::map<std::string, std::vector<Fault>> scripts_;
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> calls_by_key_;
  std::map<std::string, std::string> contexts_;  // month -> the last context handed out
  int rate_limit_ = 0;
  int64_t next_id_ = 0;
  std::vector<Seen> seen_;
  std::vector<std::string> tag_edits_;
  std::unique_ptr<cloud::testing::LoopbackPeer> peer_;
};

}  // namespace nurv::cloud::tencent::testing
