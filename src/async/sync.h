// The sync job kind `nurv_sync`: every long-running piece of work on one
// cloud account (full sync, bill sync, export, provider action, resource
// sync) is one job of this kind on the owner's sync queue.
//
// Enqueue puts a built step-log job into the queue, one active job per
// account and sync type (uniq); the worker runs the type's processor with a
// step log saved at most once a second into job_progress, keeps the
// account's sync state and turns the first failed step into the job's error.
//
// Thread safety: Enqueue, ToJob and the builders may be called from any
// thread; Register once at start-up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/req_meta.h"
#include "base/core/steplog.h"
#include "base/model/account.h"
#include "common/record.h"
#include "error/error.h"
#include "jobs/backend.h"
#include "jobs/limits.h"
#include "jobs/records.h"
#include "platform/ctx/ctx.h"

namespace nurv::jobs {
class Manager;
}

namespace nurv::async {

inline constexpr std::string_view kSyncAll = "SyncAll";
inline constexpr std::string_view kSyncBills = "SyncBills";
inline constexpr std::string_view kSyncResource = "SyncResource";
inline constexpr std::string_view kExportBills = "ExportBills";
inline constexpr std::string_view kNurvAction = "NurvAction";

// The args of a nurv_sync job.
struct Args {
  jobs::Owner Owner;
  std::string Type;
  std::string Role;
  std::string Instance;
  common::RawJson Payload;
  std::string Uniq;  // the only member the queue compares for uniqueness
  static std::string_view Kind() { return "nurv_sync"; }
  static void Describe(common::RecordBuilder<Args>& b);
};

struct SyncAllPayload {
  base::AccountSlim Account;
  bool PersistFullTimeRange = false;
  static void Describe(common::RecordBuilder<SyncAllPayload>& b);
};
struct SyncBillPayload {
  jobs::SyncBillsReq Req;
  base::AccountSlim Account;
  static void Describe(common::RecordBuilder<SyncBillPayload>& b);
};
struct ExportBillPayload {
  jobs::ExportBillsReq Req;
  base::AccountSlim Account;
  static void Describe(common::RecordBuilder<ExportBillPayload>& b);
};
struct NurvActionPayload {
  jobs::NurvActionReq Req;
  base::AccountSlim Account;
  static void Describe(common::RecordBuilder<NurvActionPayload>& b);
};
// The resource sync's request is the resource sync's own; it is kept as it came.
struct SyncResourcePayload {
  common::RawJson Req;
  base::AccountSlim Account;
  static void Describe(common::RecordBuilder<SyncResourcePayload>& b);
};

// Puts the job into the owner's sync queue; answers its "r" id. An equal
// active job (same type and account for SyncAll, SyncBills, SyncResource)
// answers that job's id and inserts nothing.
Result<std::string> Enqueue(jobs::Manager& m, const base::Job& job);

// Adds the worker of nurv_sync and the view hook to the engine.
void Register(jobs::Manager& m);

// The API view of a step-log job.
jobs::Job ToJob(const base::Job& job);

// "job-" + type + "-" + a 20-character time-ordered unique id.
std::string newJobId(std::string_view type);

// Saves a running job's steps at most once per interval; the newest steps
// are always written, the last ones by finish.
class progressSaver {
 public:
  using WriteFn = std::function<Status(const std::string&)>;
  progressSaver(std::chrono::milliseconds interval, WriteFn write) : interval_(interval), write_(std::move(write)) {}
  ~progressSaver();
  Status update(std::string bytes);
  Status finish(std::string bytes, std::optional<Error> encode_error);

 private:
  Status FlushLocked();
  std::mutex mu_;
  std::chrono::milliseconds interval_;
  WriteFn write_;
  std::optional<std::string> latest_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  bool timer_armed_ = false;
  bool closed_ = false;
  platform::Ctx timer_ctx_ = platform::Ctx::Background().WithCancel();
  std::thread timer_;
};

// Processors run one sync type; `update` persists the job's steps.
class processor {
 public:
  virtual ~processor() = default;
  virtual Status Process(const platform::Ctx& ctx, base::Job& job, const base::UpdateJobFunc& update) = 0;
};

// The processor of a sync type; null for an unknown one.
std::unique_ptr<processor> ProcessorFor(jobs::Manager& m, std::string_view type);

// The builders: one job per requested account the requesting user owns.
std::vector<base::Job> NewSyncAllJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::SyncAllReq& req,
                                     std::string_view role);
std::vector<base::Job> NewSyncBillsJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::SyncBillsReq& req,
                                       std::string_view role);
std::vector<base::Job> NewExportBillsJob(jobs::Manager& m, const base::ReqMeta& meta,
                                         const jobs::ExportBillsReq& req, std::string_view role);
std::vector<base::Job> NewNurvActionJob(jobs::Manager& m, const base::ReqMeta& meta, const jobs::NurvActionReq& req,
                                        std::string_view role);

}  // namespace nurv::async
