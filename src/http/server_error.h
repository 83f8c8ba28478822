// The server's own error answers (no route, body too large, missing token):
// {"error":{"code":404,"status":"Not Found","message":"..."}}, distinct from
// the API's response envelope.
#pragma once

#include <string_view>

#include "http/context.h"

namespace nurv::http {

void WriteServerError(Context& ctx, int status, std::string_view message);
// The reason phrase of a status code ("Not Found"); "Unknown" when unlisted.
std::string_view StatusText(int status);

}  // namespace nurv::http
