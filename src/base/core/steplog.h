// The job step log: what a long-running job does while it runs, so users can
// watch a sync or an export line by line.
//
// A Job holds Steps; a Step holds output lines; each line belongs to one
// Recorder, which rewrites its own line as work progresses. Every change of a
// step calls the step's PersistFunc (supplied by the job's creator) while the
// step's lock is held, so the latest lines are saved as the job runs.
// Failures collects the partial failures of a job that goes on after an error
// and turns them into one error at the end.
//
// Thread safety: recorders of one step may write from several threads; every
// write, NewRecorder and Finish take the step's lock, so lines never
// interleave and no line is lost. PersistFunc runs under that lock: it may
// read the step (and serialise the job) but must not write through a
// recorder of the same step or call Finish (the lock is not re-entrant).
// Serialising a Job reads its steps without their locks, which is what
// PersistFunc does for the step that changed; other steps must be idle then.
// A Recorder holds no lock of its own; two threads may share one recorder,
// and the later write wins. Failures is safe for concurrent use.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

class Recorder;

struct Step : std::enable_shared_from_this<Step> {
  int64_t Index = 0;                // "index"; set by the job engine
  std::string Name;                 // "id": the step's title
  std::string State;                // "state": "running", "success", "failed"
  common::Time StartedAt{};         // "startedAt"
  double ElapsedSec = 0;            // "elapsedSec": StartedAt to the last Finish
  std::vector<std::string> Output;  // "output": one line per recorder, in opening order
  std::function<void()> PersistFunc;  // called after every change; not serialised
  mutable std::mutex Lock;            // guards Output, State, ElapsedSec

  Step() = default;
  // Copies the data (taking the other step's lock), not the lock.
  Step(const Step& o);
  Step& operator=(const Step& o);

  static void Describe(common::RecordBuilder<Step>& b);

  // Appends an empty line and returns a recorder for it, opened now. Does not
  // persist. A step owned by a shared_ptr is kept alive by its recorders;
  // otherwise it must outlive them.
  Recorder NewRecorder();
  // Sets State and ElapsedSec (seconds since StartedAt), then persists.
  void Finish(std::string_view state);
};

// The writer of one output line of a step.
class Recorder {
 public:
  using Clock = std::chrono::system_clock;
  using NowFn = Clock::time_point (*)();

  // A recorder of line `index` of the step, opened at `start`; `now` is the
  // clock its elapsed times are read from.
  Recorder(std::shared_ptr<Step> step, size_t index, Clock::time_point start, NowFn now = &Clock::now)
      : index_(index), start_time_(start), now_(now), step_(std::move(step)) {}

  // "👉🏻 s"
  void Title(std::string_view s);
  // "[elapsed] s"
  void Info(std::string_view s);
  // "⚠️️ [elapsed] s"
  void Warn(std::string_view s);
  // A new line on the same step with Info(s) ("[0s] s").
  void AppendInfo(std::string_view s);
  // Warn of what, "：" and Brief(err); the step's state does not change.
  void Fail(std::string_view what, const std::optional<Error>& err);

  size_t index() const { return index_; }

 private:
  void Write(std::string line);
  std::string Elapsed() const;

  size_t index_;
  Clock::time_point start_time_;
  NowFn now_;
  std::shared_ptr<Step> step_;
};

// Opens a new line on the job's current step; the job engine binds it.
using NewRecorderF = std::function<Recorder()>;

// The one-line form of an error: its text with every run of white space made
// one blank, at most 300 characters (then "…"); "" for no error.
std::string Brief(const std::optional<Error>& err);

// The elapsed time as the log writes it: whole seconds with units h, m and s
// from the largest non-zero one down ("0s", "45s", "1m0s", "1h2m3s").
std::string FormatElapsed(std::chrono::seconds d);

// Partial failures of a job that goes on after an error. A default value is
// empty and ready for use.
class Failures {
 public:
  // Records one failure; an absent error is ignored.
  void Add(std::string_view what, const std::optional<Error>& err);
  // None when nothing was added; else "%d failed (%s): %s" with the count, the
  // first ten names (then "…") and the first error's text, that error being
  // the cause.
  std::optional<Error> Err() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> whats_;
  std::optional<Error> first_;
};

// The record of one job (table "rk_async_job" of the job database).
struct Job {
  std::string Id;               // "id", primary key
  std::string InvokedRole;      // "invokedRole": the role that started it
  std::string InvokedInstance;  // "invokedInstance": the instance that started it
  std::string State;            // "state", as the job engine sets it
  common::Time CreatedAt{};     // "createdAt"
  common::Time UpdatedAt{};     // "updatedAt"
  std::string Type;             // "type": the job kind
  std::string UserId;           // "userId": the owner
  std::string Filter;           // "filter"
  std::vector<std::shared_ptr<Step>> Steps;  // "steps", one JSON value
  common::RawJson Payload;      // "payload", any JSON value

  static void Describe(common::RecordBuilder<Job>& b);
  static std::string_view TableName() { return "rk_async_job"; }
};

// How the job engine's processors persist a job.
using UpdateJobFunc = std::function<Status(Job&)>;

}  // namespace nurv::base

namespace nurv::common {

// Steps are held by shared_ptr so recorders keep them alive; JSON writes the
// step itself (null for none).
template <>
struct Codec<std::shared_ptr<base::Step>> : JsonColumnCodec<std::shared_ptr<base::Step>> {
  static constexpr std::string_view kName = "object";
  static void Write(JsonWriter& w, const std::shared_ptr<base::Step>& s) {
    if (s) {
      WriteRecord(w, DescOf<base::Step>(), s.get());
    } else {
      w.Null();
    }
  }
  static Status Read(JsonIn in, std::shared_ptr<base::Step>& s) {
    auto step = std::make_shared<base::Step>();
    if (auto st = ReadRecord(in, DescOf<base::Step>(), step.get()); !st) return st;
    s = std::move(step);
    return Ok();
  }
  static bool Empty(const std::shared_ptr<base::Step>& s) { return !s; }
};

}  // namespace nurv::common
