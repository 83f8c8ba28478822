#include "api/util/demo_mode.h"

#include <string>

#include "http/context.h"
#include "http/sse.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::util {

namespace {

bool Changes(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

}  // namespace

http::Middleware DemoMode(std::shared_ptr<const platform::ConfigEntry> config) {
  return [config = std::move(config)](http::Context& ctx, const http::Next& next) {
    if (!config || !config->GetBool("mode.demo") || !Changes(ctx.Method())) return next();
    if (ctx.Path().starts_with(kChatMessagesPath)) {
      http::SseWriter sse(ctx);
      // A client already gone needs no refusal: the result is dropped.
      (void)sse.Send("err", kDemoChatEvent);
      return;
    }
    ctx.WriteJson(403, std::string(kDemoRefusalBody));
  };
}

}  // namespace nurv::api::util
