#include "base/core/steplog.h"

#include <fmt/format.h>

#include "common/round.h"

namespace nurv::base {

namespace {
constexpr std::string_view kTitleMark = "\U0001F449\U0001F3FB ";
constexpr std::string_view kWarnMark = "\u26A0\uFE0F\uFE0F ";
constexpr std::string_view kFullWidthColon = "\uFF1A";
constexpr size_t kBriefMax = 300;
constexpr size_t kMaxNamedFailures = 10;

// The byte length of the first n code points of s (all of s when shorter).
size_t PrefixOfCodePoints(std::string_view s, size_t n, bool& cut) {
  size_t i = 0;
  size_t count = 0;
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  cut = i < s.size();
  return i;
}
}  // namespace

// ---- Step ----------------------------------------------------------------------

Step::Step(const Step& o) : std::enable_shared_from_this<Step>() {
  std::lock_guard lock(o.Lock);
  Index = o.Index;
  Name = o.Name;
  State = o.State;
  StartedAt = o.StartedAt;
  ElapsedSec = o.ElapsedSec;
  Output = o.Output;
  PersistFunc = o.PersistFunc;
}

Step& Step::operator=(const Step& o) {
  if (this == &o) return *this;
  Step copy(o);
  std::lock_guard lock(Lock);
  Index = copy.Index;
  Name = std::move(copy.Name);
  State = std::move(copy.State);
  StartedAt = copy.StartedAt;
  ElapsedSec = copy.ElapsedSec;
  Output = std::move(copy.Output);
  PersistFunc = std::move(copy.PersistFunc);
  return *this;
}

void Step::Describe(common::RecordBuilder<Step>& b) {
  NURV_FIELD(b, Index, "index");
  NURV_FIELD(b, Name, "id");
  NURV_FIELD(b, State, "state");
  NURV_FIELD(b, StartedAt, "startedAt");
  NURV_FIELD(b, ElapsedSec, "elapsedSec");
  NURV_FIELD(b, Output, "output");
}

Recorder Step::NewRecorder() {
  size_t index = 0;
  {
    std::lock_guard lock(Lock);
    index = Output.size();
    Output.emplace_back();
  }
  std::shared_ptr<Step> self = weak_from_this().lock();
  // A step not owned by a shared_ptr: a non-owning pointer to it.
  if (!self) self = std::shared_ptr<Step>(std::shared_ptr<Step>(), this);
  return Recorder(std::move(self), index, Recorder::Clock::now());
}

void Step::Finish(std::string_view state) {
  std::lock_guard lock(Lock);
  State = state;
  auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  ElapsedSec = std::chrono::duration<double>(now - StartedAt).count();
  if (PersistFunc) PersistFunc();
}

// ---- Recorder ----------------------------------------------------------------------

std::string FormatElapsed(std::chrono::seconds d) {
  int64_t s = d.count();
  std::string sign;
  if (s < 0) {
    sign = "-";
    s = -s;
  }
  int64_t h = s / 3600;
  int64_t m = s % 3600 / 60;
  int64_t sec = s % 60;
  if (h > 0) return fmt::format("{}{}h{}m{}s", sign, h, m, sec);
  if (m > 0) return fmt::format("{}{}m{}s", sign, m, sec);
  return fmt::format("{}{}s", sign, sec);
}

std::string Recorder::Elapsed() const {
  return FormatElapsed(std::chrono::duration_cast<std::chrono::seconds>(now_() - start_time_));
}

void Recorder::Write(std::string line) {
  std::lock_guard lock(step_->Lock);
  if (index_ < step_->Output.size()) step_->Output[index_] = std::move(line);
  if (step_->PersistFunc) step_->PersistFunc();
}

void Recorder::Title(std::string_view s) { Write(std::string(kTitleMark) + std::string(s)); }

void Recorder::Info(std::string_view s) { Write(fmt::format("[{}] {}", Elapsed(), s)); }

void Recorder::Warn(std::string_view s) { Write(fmt::format("{}[{}] {}", kWarnMark, Elapsed(), s)); }

void Recorder::AppendInfo(std::string_view s) { step_->NewRecorder().Info(s); }

void Recorder::Fail(std::string_view what, const std::optional<Error>& err) {
  Warn(std::string(what) + std::string(kFullWidthColon) + Brief(err));
}

std::string Brief(const std::optional<Error>& err) {
  if (!err) return "";
  std::string text = err->Text();
  std::string joined;
  for (auto piece : common::SplitFields(text)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  bool cut = false;
  size_t len = PrefixOfCodePoints(joined, kBriefMax, cut);
  if (!cut) return joined;
  return joined.substr(0, len) + "\u2026";
}

// ---- Failures ----------------------------------------------------------------------

void Failures::Add(std::string_view what, const std::optional<Error>& err) {
  if (!err) return;
  std::lock_guard lock(mu_);
  whats_.emplace_back(what);
  if (!first_) first_ = *err;
}

std::optional<Error> Failures::Err() const {
  std::lock_guard lock(mu_);
  if (whats_.empty()) return std::nullopt;
  std::string names;
  size_t shown = std::min(whats_.size(), kMaxNamedFailures);
  for (size_t i = 0; i < shown; ++i) {
    if (i) names += ", ";
    names += whats_[i];
  }
  if (whats_.size() > kMaxNamedFailures) names += ", \u2026";
  return Error::Plain(fmt::format("{} failed ({}): {}", whats_.size(), names, first_->Text()),
                      std::make_shared<const Error>(*first_));
}

// ---- Job ------------------------------------------------------------------------

void Job::Describe(common::RecordBuilder<Job>& b) {
  b.Table(TableName());
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, InvokedRole, "invokedRole").Index("idx_rk_async_job_invoked_role");
  NURV_FIELD(b, InvokedInstance, "invokedInstance").Index("idx_rk_async_job_invoked_instance");
  NURV_FIELD(b, State, "state").Index("idx_rk_async_job_state");
  NURV_FIELD(b, CreatedAt, "createdAt").CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").UpdateTime();
  NURV_FIELD(b, Type, "type").Index("idx_rk_async_job_type");
  NURV_FIELD(b, UserId, "userId").Index("idx_rk_async_job_user_id");
  NURV_FIELD(b, Filter, "filter");
  NURV_FIELD(b, Steps, "steps");
  NURV_FIELD(b, Payload, "payload");
}

}  // namespace nurv::base
