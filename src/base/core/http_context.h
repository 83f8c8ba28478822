// HttpContext: what the request context and the token operations read of an
// HTTP request (its headers and the token the HTTP layer's JWT check
// verified) and what handlers write to its answer. The HTTP server implements
// it over its own request; background work uses RecorderHttpContext, which
// keeps whatever is written in memory and sends it nowhere.
//
// Thread safety: one request's context belongs to the task serving it.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/boot/token_verifier.h"

namespace nurv::platform {
class Cursor;
}

namespace nurv::base {

class HttpContext {
 public:
  virtual ~HttpContext() = default;

  // The token the JWT check verified for this request; null when there is
  // none (no bearer token, or a route exempt from the check).
  virtual const platform::VerifiedToken* Token() const = 0;
  // The first value of a request header (names compare ignoring case); empty
  // when absent.
  virtual std::string Header(std::string_view name) const = 0;
  // The request's trace cursor (bound to its logger and event record).
  virtual std::shared_ptr<platform::Cursor> SharedCursor() = 0;

  virtual void SetStatus(int status) = 0;
  virtual void SetHeader(std::string_view name, std::string_view value) = 0;
  virtual void Write(std::string_view body) = 0;
  // True once a status, header or body was written.
  virtual bool Written() const = 0;

  // The request's cancellation flag (set when its client went away) and
  // deadline; none for a detached context.
  virtual std::shared_ptr<std::atomic<bool>> CancelFlag() const { return nullptr; }
  virtual std::chrono::steady_clock::time_point Deadline() const { return std::chrono::steady_clock::time_point::max(); }
};

// The in-memory substitute of a detached request context: status 200, no
// headers, an empty body until something is written.
class RecorderHttpContext final : public HttpContext {
 public:
  const platform::VerifiedToken* Token() const override { return nullptr; }
  std::string Header(std::string_view) const override { return {}; }
  std::shared_ptr<platform::Cursor> SharedCursor() override { return nullptr; }
  void SetStatus(int status) override {
    status_ = status;
    written_ = true;
  }
  void SetHeader(std::string_view name, std::string_view value) override {
    headers_[std::string(name)] = std::string(value);
    written_ = true;
  }
  void Write(std::string_view body) override {
    body_ += body;
    written_ = true;
  }
  bool Written() const override { return written_; }

  int status() const { return status_; }
  const std::map<std::string, std::string>& headers() const { return headers_; }
  const std::string& body() const { return body_; }

 private:
  int status_ = 200;
  std::map<std::string, std::string> headers_;
  std::string body_;
  bool written_ = false;
};

}  // namespace nurv::base
