#include "pgentry/logger.h"

#include <fmt/format.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <filesystem>

#include "common/json_writer.h"
#include "common/record.h"
#include "platform/boot/app.h"
#include "platform/boot/log_entries.h"

namespace nurv::pgentry {

int64_t ParseLogLevel(std::string_view level) {
  if (level == "info") return kInfo;
  if (level == "error") return kError;
  if (level == "silent") return kSilent;
  return kWarn;
}

std::vector<std::string> toAbsPath(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  for (const auto& p : paths) {
    if (p.starts_with("/") || p == "stdout" || p == "stderr") {
      out.push_back(p);
    } else {
      out.push_back((cwd / p).string());
    }
  }
  return out;
}

std::string CutTo200(std::string_view s) {
  if (s.size() <= 200) return std::string(s);
  return std::string(s.substr(0, 200)) + "...";
}

namespace {

// One JSON object per line: level, time, caller, message.
class JsonFormatter : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    std::string line = "{\"level\":";
    auto lv = spdlog::level::to_string_view(msg.level);
    common::AppendJsonString(line, std::string_view(lv.data(), lv.size()));
    line += ",\"ts\":";
    common::AppendJsonString(
        line, common::FormatTime(std::chrono::time_point_cast<std::chrono::microseconds>(msg.time)));
    if (!msg.source.empty()) {
      line += ",\"caller\":";
      common::AppendJsonString(line, fmt::format("{}:{}", msg.source.filename, msg.source.line));
    }
    line += ",\"msg\":";
    common::AppendJsonString(line, std::string_view(msg.payload.data(), msg.payload.size()));
    line += "}\n";
    dest.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<JsonFormatter>(); }
};

// Go-style duration text of a threshold: 5s, 1.5s, 200ms.
std::string DurationText(std::chrono::nanoseconds d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  if (ms >= 1000) {
    std::string s = fmt::format("{:.3f}", static_cast<double>(ms) / 1000.0);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "s";
  }
  return fmt::format("{}ms", ms);
}

std::shared_ptr<spdlog::logger> BaseLogger(const LoggerConfig& c, const platform::App* app) {
  if (app != nullptr) {
    if (!c.Entry.empty()) {
      if (auto e = app->FindAs<platform::LoggerEntry>(platform::LoggerEntry::kKind, c.Entry)) return e->Logger();
    }
    if (auto e = platform::DefaultLoggerEntry(*app)) return e->Logger();
  }
  return spdlog::default_logger();
}

}  // namespace

Result<std::shared_ptr<Logger>> Logger::New(const LoggerConfig& c, const platform::App* app) {
  int64_t level = c.Level.empty() ? kWarn : ParseLogLevel(c.Level);
  auto slow = std::chrono::nanoseconds(std::chrono::seconds(5));
  if (c.SlowThresholdMs > 0) slow = std::chrono::milliseconds(c.SlowThresholdMs);
  std::shared_ptr<spdlog::logger> delegate = BaseLogger(c, app);
  bool json = c.Encoding == "json";
  if (json || !c.OutputPaths.empty()) {
    try {
      std::vector<spdlog::sink_ptr> sinks;
      auto paths = c.OutputPaths.empty() ? std::vector<std::string>{"stdout"} : toAbsPath(c.OutputPaths);
      for (const auto& p : paths) {
        if (p == "stdout") {
          sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
        } else if (p == "stderr") {
          sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        } else {
          sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(p, size_t{1024} * 1024 * 1024, 3));
        }
      }
      auto l = std::make_shared<spdlog::logger>(delegate->name() + ".sql", sinks.begin(), sinks.end());
      if (json) {
        l->set_formatter(std::make_unique<JsonFormatter>());
      } else {
        l->set_pattern("%Y-%m-%dT%H:%M:%S.%e%z\t%l\t%s:%#\t%v");
      }
      l->set_level(spdlog::level::trace);
      delegate = std::move(l);
    } catch (const std::exception& e) {
      return Fail(Error::Plain(std::string("statement logger: ") + e.what()));
    }
  }
  return std::make_shared<Logger>(std::move(delegate), slow, c.IgnoreRecordNotFoundError, level);
}

Logger::Logger(std::shared_ptr<spdlog::logger> delegate, std::chrono::nanoseconds slow, bool ignore_not_found,
               int64_t level)
    : delegate_(std::move(delegate)), slow_(slow), ignore_not_found_(ignore_not_found), level_(level) {}

std::shared_ptr<Logger> Logger::LogMode(int64_t level) const {
  return std::make_shared<Logger>(delegate_, slow_, ignore_not_found_, level);
}

void Logger::Info(std::string_view msg) const {
  if (level_ >= kError) delegate_->info("{}", CutTo200(msg));
}
void Logger::Warn(std::string_view msg) const {
  if (level_ >= kError) delegate_->warn("{}", CutTo200(msg));
}
void Logger::Error(std::string_view msg) const {
  if (level_ >= kError) delegate_->error("{}", CutTo200(msg));
}

void Logger::Trace(const base::StmtTrace& t) {
  if (level_ <= kSilent) return;
  const bool error = t.error != nullptr && level_ >= kError && (!t.not_found || !ignore_not_found_);
  const bool slow = !error && slow_.count() != 0 && t.elapsed > slow_ && level_ >= kWarn;
  const bool info = !error && !slow && level_ == kInfo;
  // Most statements are none of these: format nothing for them.
  if (!error && !slow && !info) return;
  double ms = static_cast<double>(t.elapsed.count()) / 1e6;
  std::string rows = t.rows == -1 ? "-" : std::to_string(t.rows);
  std::string sql = CutTo200(t.sql);
  spdlog::source_loc loc{t.where.file_name(), static_cast<int>(t.where.line()), t.where.function_name()};
  if (error) {
    delegate_->log(loc, spdlog::level::err, "{}\t[{:.3f}ms] [rows:{}] {}", t.error->Text(), ms, rows, sql);
  } else if (slow) {
    delegate_->log(loc, spdlog::level::warn, "{}\t[{:.3f}ms] [rows:{}] {}", "SLOW SQL >= " + DurationText(slow_), ms,
                   rows, sql);
  } else {
    delegate_->log(loc, spdlog::level::info, "[{:.3f}ms] [rows:{}] {}", ms, rows, sql);
  }
}

}  // namespace nurv::pgentry
