// What the job kinds call of the provider contract and of the main
// database: the provider operations, accounts, users and virtual-tag
// groups. The default Backend calls the registered adapters and the main
// database (virtual-tag groups through its group storage); operations this
// build lacks answer the coded error "not built yet: …" (code 1006), never a
// success. Tests replace members.
//
// Thread safety: set the members before the engine starts; read-only after.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/core/req_meta.h"
#include "base/core/steplog.h"
#include "base/core/user.h"
#include "base/contract/bill_ops_api.h"
#include "base/contract/job_api.h"
#include "base/contract/vtag_api.h"
#include "base/model/account.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "common/time_period.h"
#include "error/error.h"
#include "platform/ctx/ctx.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::jobs {

// The provider requests are the contract's own.
using TimePeriod = common::TimePeriod;
using SyncBillsReq = base::SyncBillsReq;
using ExportBillsReq = base::ExportBillsReq;
using NurvActionReq = base::NurvActionReq;
using SyncAllReq = base::SyncAllReq;
using PurgeABillReq = base::PurgeABillReq;
using TagVTagResourceReq = base::TagVTagResourceReq;

// The fields of a virtual-tag mapping group the vtag_apply kind reads.
struct VTagMappingGroup {
  std::string Id;
  std::string UserId;
  std::string AccountId;
  std::string KeyId;
  std::string ValId;
  base::Includes Includes;
  std::vector<std::string> Nrns;
  std::string Status;  // "OK" when done, "Failed" on failure
  std::string Error;
  int64_t Processed = 0;
  int64_t TotalCount = 0;
};

// The provider operations the job kinds call (a registered adapter by
// default; a scripted one in tests).
class JobProvider {
 public:
  virtual ~JobProvider() = default;
  virtual Status DecryptSensitive(base::ReqMeta& meta, base::Account& account) = 0;
  virtual Status SyncBills(base::ReqMeta& meta, const base::Account& account, const SyncBillsReq& req) = 0;
  virtual Status ExportBills(base::ReqMeta& meta, const base::Account& account, const ExportBillsReq& req) = 0;
  virtual Status NurvAction(base::ReqMeta& meta, const base::Account& account, const NurvActionReq& req,
                            const base::NewRecorderF& recorder) = 0;
  virtual Status DeleteAccount(base::ReqMeta& meta, const base::Account& account) = 0;
  virtual Status PurgeBills(base::ReqMeta& meta, const base::Account& account, const PurgeABillReq& req) = 0;
  virtual Status TagVTagResource(base::ReqMeta& meta, const base::Account& account,
                                 const TagVTagResourceReq& req) = 0;
};

struct Backend {
  // The adapter of a provider type; null when none is registered.
  std::function<std::shared_ptr<JobProvider>(std::string_view type)> GetProvider;
  // 3003 when the user has no account of that id.
  std::function<Result<base::Account>(std::string_view user_id, std::string_view account_id)> GetAccount;
  // By id alone.
  std::function<Result<std::map<std::string, base::Account>>(const std::vector<std::string>& ids)>
      ListAccountsWithIdsAsMap;
  std::function<Result<base::User>(std::string_view id)> GetUserById;
  // nullopt when there is no such group.
  std::function<Result<std::optional<VTagMappingGroup>>(std::string_view user_id, std::string_view id)>
      GetVTagMappingGroupWithId;
  std::function<Status(std::string_view user_id, const VTagMappingGroup& g)> UntagVTagMappingGroup;
  std::function<Status(std::string_view id, std::string_view text)> UpdateVTagMappingGroupError;
  // The logging cursor a job's request context is built on.
  std::function<std::shared_ptr<platform::Cursor>()> NewCursor;
};

// The coded error of an operation whose implementation this build lacks.
Error NotBuilt(std::string_view what);

// The default backend over the main database (see the head of this file).
Backend DefaultBackend(std::shared_ptr<base::NurvDB> db);

// A request context acting as the user: a fresh cursor, the claim's user id
// and the loaded user (its error as it comes).
Result<base::ReqMeta> JobMeta(const Backend& b, std::string_view user_id);

// Sets the request context's Cancel flag when the job's ctx ends (time-out or
// cancel) before Stop; Stop (or destruction) ends the watch.
class CancelWatch {
 public:
  CancelWatch(const platform::Ctx& ctx, const base::ReqMeta& meta);
  ~CancelWatch() { Stop(); }
  CancelWatch(const CancelWatch&) = delete;
  CancelWatch& operator=(const CancelWatch&) = delete;
  void Stop();

 private:
  platform::Ctx watch_;
  std::thread thread_;
};

}  // namespace nurv::jobs
