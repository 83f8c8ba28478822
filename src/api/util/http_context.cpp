#include "api/util/http_context.h"

#include "http/context.h"

namespace nurv::api::util {

const platform::VerifiedToken* HttpContextAdapter::Token() const { return ctx_.Token(); }

std::string HttpContextAdapter::Header(std::string_view name) const { return std::string(ctx_.Header(name)); }

std::shared_ptr<platform::Cursor> HttpContextAdapter::SharedCursor() { return ctx_.SharedCursor(); }

void HttpContextAdapter::SetStatus(int status) { ctx_.SetStatus(status); }

void HttpContextAdapter::SetHeader(std::string_view name, std::string_view value) { ctx_.SetHeader(name, value); }

void HttpContextAdapter::Write(std::string_view body) {
  if (ctx_.Kind() == http::Context::BodyKind::kBuffer) {
    ctx_.ResponseBody().append(body);
    return;
  }
  int status = ctx_.ResponseStatus();
  ctx_.WriteBytes(status > 0 ? status : 200, {}, std::string(body));
}

bool HttpContextAdapter::Written() const { return ctx_.Written(); }

std::shared_ptr<std::atomic<bool>> HttpContextAdapter::CancelFlag() const { return ctx_.CancelFlag(); }

std::chrono::steady_clock::time_point HttpContextAdapter::Deadline() const { return ctx_.Deadline(); }

std::shared_ptr<base::HttpContext> AdaptHttpContext(http::Context& ctx) {
  return std::make_shared<HttpContextAdapter>(ctx);
}

}  // namespace nurv::api::util
