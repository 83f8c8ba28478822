// HttpContextAdapter: the request context of the core (base::HttpContext)
// over one request of our HTTP server, so that FromHttpContext and the token
// operations read the request's token, headers and trace cursor and write
// to its answer.
//
// Thread safety: belongs to the task serving the request, like the request.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/core/http_context.h"

namespace nurv::http {
class Context;
}

namespace nurv::api::util {

class HttpContextAdapter final : public base::HttpContext {
 public:
  // `ctx` must outlive the adapter (both live for one request).
  explicit HttpContextAdapter(http::Context& ctx) : ctx_(ctx) {}

  const platform::VerifiedToken* Token() const override;
  std::string Header(std::string_view name) const override;
  std::shared_ptr<platform::Cursor> SharedCursor() override;
  void SetStatus(int status) override;
  void SetHeader(std::string_view name, std::string_view value) override;
  // Appends to the buffered answer (the first write starts it with the
  // status set so far).
  void Write(std::string_view body) override;
  bool Written() const override;
  std::shared_ptr<std::atomic<bool>> CancelFlag() const override;
  std::chrono::steady_clock::time_point Deadline() const override;

  http::Context& context() { return ctx_; }

 private:
  http::Context& ctx_;
};

// The adapter as FromHttpContext takes it.
std::shared_ptr<base::HttpContext> AdaptHttpContext(http::Context& ctx);

}  // namespace nurv::api::util
