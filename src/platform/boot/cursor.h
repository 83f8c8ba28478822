// Cursor: the trace cursor of one request or job. Every handler and manager
// operation opens a timed operation on it (Click) and reports its failure
// through that operation; the object that times and reports is a Pointer,
// made by a replaceable creator:
//
//   Operation op = meta.Cursor->Click();      // named after the calling function
//   if (!res) return Fail(op.ObserveError(res.error()));
//   // op releases itself when it goes out of scope
//
// The creator of a cursor is its own when it was given one, else the
// process-wide request creator (SetRequestPointerCreator), else a basic
// pointer that only counts and wraps errors. The parent of an operation is
// the operation opened last on the same cursor and thread and not yet
// released.
//
// Thread safety: a cursor may be shared by the tasks of one request; Click,
// AddField and the accessors are safe for that. An Operation belongs to the
// task that clicked it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"

namespace spdlog {
class logger;
}

namespace nurv::platform {

class Event;

// One timed operation, as its creator implements it.
class Pointer {
 public:
  virtual ~Pointer() = default;
  // Records the failure and returns it as a coded error.
  virtual Error ObserveError(const Error& err) = 0;
  // Logs the failure.
  virtual void PrintError(const Error& err) = 0;
  // Ends the operation; called once.
  virtual void Release() = 0;
};

// What a creator receives when an operation is opened.
struct ClickPayload {
  std::chrono::steady_clock::time_point start;
  std::string parent;
  std::string operation;
  Event* event = nullptr;                   // may be absent
  std::shared_ptr<spdlog::logger> logger;   // may be absent
  std::string entry_name;
  std::string entry_type;
};

using PointerCreator = std::function<std::unique_ptr<Pointer>(const ClickPayload&)>;

// The creator of request cursors that were given none. Installed once at
// start-up; an empty function restores the basic pointer.
void SetRequestPointerCreator(PointerCreator creator);

// A clicked operation: releases its pointer when destroyed.
class Operation {
 public:
  Operation() = default;
  Operation(Operation&& o) noexcept;
  Operation& operator=(Operation&& o) noexcept;
  ~Operation();

  Error ObserveError(const Error& err);
  void PrintError(const Error& err);
  // Releases now; later calls and the destructor do nothing.
  void Release();
  const std::string& Name() const { return name_; }

 private:
  friend class Cursor;
  std::unique_ptr<Pointer> pointer_;
  std::string name_;
  uint64_t id_ = 0;
};

class Cursor {
 public:
  Cursor(std::shared_ptr<spdlog::logger> logger, std::shared_ptr<Event> event, std::string entry_name,
         std::string entry_type, PointerCreator creator = nullptr);

  // Opens an operation named after the calling function ("Type::Method").
  Operation Click(std::source_location loc = std::source_location::current());
  Operation ClickNamed(std::string operation);

  // A field that the cursor's log lines and its event carry ("userId").
  void AddField(std::string key, std::string value);
  std::vector<std::pair<std::string, std::string>> Fields() const;
  // The message followed by the fields, as the cursor's log lines read.
  std::string WithFields(std::string_view message) const;

  const std::shared_ptr<spdlog::logger>& Logger() const { return logger_; }
  Event* GetEvent() const { return event_.get(); }
  const std::string& EntryName() const { return entry_name_; }
  const std::string& EntryType() const { return entry_type_; }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<Event> event_;
  std::string entry_name_;
  std::string entry_type_;
  PointerCreator creator_;
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> fields_;
};

// "Type::Method" from a compiler function signature
// ("void nurv::api::bill::Handler::GetABill(nurv::http::Context&)").
std::string OperationName(std::string_view signature);

}  // namespace nurv::platform
