// Tencent Cloud API 3.0 client: signed JSON POSTs to the fixed public host of
// each service, "https://<service>.tencentcloudapi.com/" (certificates
// verified, the outbound guard applied); a region only fills X-TC-Region.
// One try per call with a 60 s limit: retries are the caller's. Keys and the
// Authorization header are never logged or put in an error.
//
// A failed call the API answered carries its Code, Message and RequestId as
// an ApiError, found anywhere in the chain of causes by FindApiError.
//
// Thread safety: immutable after construction; calls may run in parallel.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/objstore/objstore.h"
#include "error/error.h"

namespace nurv::cloud::tencent {

struct ApiError {
  std::string code;  // "AuthFailure.SignatureFailure"
  std::string message;
  std::string request_id;
};
// The API's error in err or any of its causes.
std::optional<ApiError> FindApiError(const Error& err);
// Whether the API answered code, or a code under it ("AuthFailure" matches
// "AuthFailure.SecretIdNotFound").
bool IsApiError(const Error& err, std::string_view code);
// The error a call returns for the API's answer (also what the fake's tests
// compare with).
Error MakeApiError(ApiError e);

struct CallerIdentity {
  std::string Arn, AccountId, UserId, PrincipalId, Type;
};

struct AttachedPolicy {
  std::string PolicyId, PolicyName;
};
struct AttachedPolicyPage {
  int64_t TotalNum = 0;
  std::vector<AttachedPolicy> List;
};

struct Policy {
  std::string PolicyName, PolicyDocument;
};

// A CAM user, role or collaborator, as much as the lists share.
struct CamEntry {
  std::string Uin, Name, Id;  // Id: Uid of users, RoleId of roles
};
struct CamPage {
  std::optional<int64_t> TotalNum;  // absent when the API sends none
  std::vector<CamEntry> List;
};

// One page of bill-detail lines, each line kept as its JSON object text for
// the provider's own records.
struct BillDetailPage {
  std::vector<std::string> Lines;
  std::optional<int64_t> Total;  // absent when the API sends none
  std::string Context;
};
struct BillDetailQuery {
  int64_t Offset = 0;
  int64_t Limit = 300;
  std::string Month;                // "2025-03"; or the two times below
  std::string BeginTime, EndTime;   // "2025-03-01 00:00:00"
  std::string Context;              // the previous page's, empty on the first
  bool NeedRecordNum = true;
};

struct Balance {
  std::string Balance;  // cents, as the API writes the number
  std::string RealBalance, CashAccountBalance, IncomeIntoAccountBalance, PresentAccountBalance, FreezeAmount,
      OweAmount, CreditAmount, CreditBalance, RealCreditBalance;
};

struct MonitorPoint {
  std::vector<int64_t> Timestamps;
  std::vector<double> Values;
  std::string Dimensions;  // the JSON array of the point's dimensions
};
struct MonitorData {
  int64_t Period = 0;  // seconds; 0 when the answer has none
  std::vector<MonitorPoint> Points;
};

class Client {
 public:
  explicit Client(objstore::Credentials creds, std::function<objstore::SysTime()> now = {});
  // The same client with another limit per call (60 s unless told).
  Client WithTimeout(std::chrono::milliseconds limit) const;

  // One call; the "Response" object's JSON text, or the API's error.
  Result<std::string> Call(std::string_view service, std::string_view version, std::string_view action,
                           std::string_view region, std::string body) const;

  Result<CallerIdentity> GetCallerIdentity() const;
  Result<AttachedPolicyPage> ListAttachedUserAllPolicies(uint64_t target_uin, int64_t rp, int64_t page,
                                                         int64_t attach_type) const;
  Result<Policy> GetPolicy(int64_t policy_id) const;
  Result<CamPage> ListUsers() const;
  Result<CamPage> DescribeRoleList(int64_t page, int64_t rp) const;
  Result<CamPage> ListCollaborators(int64_t offset, int64_t limit) const;
  Result<BillDetailPage> DescribeBillDetail(const BillDetailQuery& q) const;
  Result<Balance> DescribeAccountBalance() const;
  // The "Response" text of DescribeInstances in region (InstanceSet, TotalCount).
  Result<std::string> DescribeInstances(std::string_view region, int64_t offset, int64_t limit) const;
  // Points of one metric; body is the request's JSON object.
  Result<MonitorData> GetMonitorData(std::string_view region, std::string body) const;
  // Sets the tags on one resource six-part name.
  Status ModifyResourceTags(std::string_view resource,
                            const std::vector<std::pair<std::string, std::string>>& replace,
                            const std::vector<std::string>& remove) const;

 private:
  objstore::Credentials creds_;
  std::function<objstore::SysTime()> now_;
  std::chrono::milliseconds timeout_{std::chrono::seconds(60)};
};

}  // namespace nurv::cloud::tencent
