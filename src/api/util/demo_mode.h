// DemoMode: the guard in front of every route that changes data. While the
// setting `mode.demo` is on (read anew for every request), POST, PUT, PATCH
// and DELETE requests are refused before the handler runs:
//   - under the assistant's chat path ("/v1/pelta/dify/chat-messages…") with
//     HTTP 200 and one server-sent event "err" shaped like the end of a chat
//     answer, then the stream ends;
//   - elsewhere with HTTP 403 and {"error":{"message":"Modifications not
//     allowed in demo mode"}} (not the envelope).
// Every other method, and every request while the setting is off, passes.
//
// The route frame puts it first in the chain of routes registered with
// Guarded(); packages that build chains by hand use it directly.
//
// Thread safety: the guard only reads the configuration; shared by requests.
#pragma once

#include <memory>
#include <string_view>

#include "http/router.h"

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::api::util {

inline constexpr std::string_view kChatMessagesPath = "/v1/pelta/dify/chat-messages";
inline constexpr std::string_view kDemoRefusalBody = R"({"error":{"message":"Modifications not allowed in demo mode"}})";
inline constexpr std::string_view kDemoChatEvent =
    R"({"answer":"Pelta is not available in Demo mode.","conversation_id":"","event":"message_end","id":"","message_id":""})";

http::Middleware DemoMode(std::shared_ptr<const platform::ConfigEntry> config);

}  // namespace nurv::api::util
