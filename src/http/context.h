// Context: one HTTP request and the answer being built for it, as handlers
// and middleware see it.
//
// The answer is buffered: WriteJson/WriteBytes/WriteString set the status,
// the Content-Type and the body, and the server sends them when the chain
// ends, so middleware may still change them after `next` (gzip does). A file
// answer is sent from disk when the chain ends. A streamed answer (Stream)
// is sent as it is written: its status and the headers set so far leave at
// once, in chunks.
//
// A Context also carries the request's trace (logger, event and cursor), the
// token that the server's token check verified, and a key/value store for
// values that middleware hands to handlers.
//
// Recorder() makes a Context of no connection whose answer goes to memory,
// for work that runs outside a request (and for tests).
//
// Thread safety: a Context belongs to the task that runs its chain. The
// handler may hand it to helper tasks of the same request that only read the
// request side; Cursor() is safe to share.
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "platform/boot/token_verifier.h"

namespace spdlog {
class logger;
}

namespace nurv::platform {
class Cursor;
class Event;
}  // namespace nurv::platform

namespace nurv::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class StreamSink;

// The writer of a streamed answer.
class StreamWriter {
 public:
  explicit StreamWriter(StreamSink* sink) : sink_(sink) {}
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;
  // Appends data; sent when 64 KiB are pending or on Flush. False once the
  // client is gone or a write failed; later writes do nothing.
  bool Write(std::string_view data);
  // Sends what is pending.
  bool Flush();
  bool ClientGone() const { return failed_; }

 private:
  friend class Context;
  StreamSink* sink_;
  std::string pending_;
  bool failed_ = false;
};

class Context {
 public:
  // What the server reads from the connection.
  struct Request {
    std::string method;
    std::string target;  // as received: path and query, still encoded
    std::string path;    // decoded
    std::string raw_query;
    HeaderList headers;
    std::string body;
    std::string remote_addr;  // "ip:port"
  };

  explicit Context(Request req);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A Context of no connection: GET /, answer recorded in memory.
  static std::unique_ptr<Context> Recorder();

  // ---- Request ----
  std::string_view Method() const;
  std::string_view Path() const;
  std::string_view Target() const;
  std::string_view RawQuery() const;
  std::string_view RemoteAddr() const;
  const std::string& Body() const;
  // First value of a request header, case-insensitive; empty when absent.
  std::string_view Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  const HeaderList& RequestHeaders() const;
  // A path parameter of the matched template (":accountId", "*path"); empty
  // when absent. A wildcard's value starts with "/".
  std::string_view Param(std::string_view name) const;
  const HeaderList& Params() const;
  // Query parameters, decoded ("+" is a space); the first value or empty.
  std::string Query(std::string_view name) const;
  std::vector<std::string> QueryValues(std::string_view name) const;
  bool HasQuery(std::string_view name) const;
  // The template of the matched route; empty when no route matched.
  std::string_view Route() const;

  // When the request must have been answered (the server sets it from the
  // route's or its own request time-out; max() when none).
  std::chrono::steady_clock::time_point Deadline() const;
  void SetDeadline(std::chrono::steady_clock::time_point deadline);
  // Set once the client has gone away (or the server gave up on the
  // request); shared with the request context of the handler.
  const std::shared_ptr<std::atomic<bool>>& CancelFlag() const;

  // ---- Token, store, trace ----
  void SetToken(platform::VerifiedToken token);
  // The verified token, or nullptr when the request carried none.
  const platform::VerifiedToken* Token() const;

  void Set(std::string key, std::any value);
  // The stored value, or nullptr.
  const std::any* Get(std::string_view key) const;
  template <class T>
  const T* GetAs(std::string_view key) const {
    const std::any* v = Get(key);
    return v ? std::any_cast<T>(v) : nullptr;
  }

  // The request's trace: set by the logging middleware; a Context without it
  // logs to the default logger and has no event.
  void SetTrace(std::shared_ptr<spdlog::logger> logger, std::shared_ptr<platform::Event> event,
                std::string entry_name, std::string entry_type);
  const std::shared_ptr<spdlog::logger>& Logger() const;
  platform::Event* GetEvent() const;
  // The request's cursor, made on first use from the trace.
  platform::Cursor& Cursor();
  std::shared_ptr<platform::Cursor> SharedCursor();

  // ---- Answer ----
  void SetStatus(int status);
  int ResponseStatus() const;
  // Replaces every value of a header; AddHeader appends one.
  void SetHeader(std::string_view name, std::string_view value);
  void AddHeader(std::string_view name, std::string_view value);
  void RemoveHeader(std::string_view name);
  std::string_view ResponseHeader(std::string_view name) const;
  const HeaderList& ResponseHeaders() const;

  void WriteJson(int status, std::string json);
  void WriteBytes(int status, std::string_view content_type, std::string bytes);
  void WriteString(int status, std::string_view text);
  // Sends a file from disk; with a download name, as an attachment under that
  // name. Fails (nothing written) when the file cannot be opened.
  Status WriteFile(int status, const std::string& path, std::string_view content_type = {},
                   std::string_view download_name = {});
  // Starts a streamed answer with this status and the headers set so far.
  // A second call returns the same writer.
  StreamWriter& Stream(int status);

  // True once an answer was written (a body, a file or a stream).
  bool Written() const;
  enum class BodyKind { kNone, kBuffer, kFile, kStream };
  BodyKind Kind() const;
  // The buffered body (kBuffer), for middleware that rewrites it.
  std::string& ResponseBody();
  // The file of a file answer.
  const std::string& ResponseFile() const;

  // ---- Server side ----
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// "a=1&b=x+y" (a query or a form body) as decoded (name, value) pairs.
HeaderList ParseFormFields(std::string_view text);

// The sink behind a streamed answer: the connection, or memory.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // Sends the status line and headers; called once, before any chunk.
  virtual bool Begin(int status, const HeaderList& headers) = 0;
  virtual bool Chunk(std::string_view data) = 0;
};

}  // namespace nurv::http
