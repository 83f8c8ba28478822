// The server's own error answers (no route, body too large, missing token):
// {"error":{"code":404,"status":"Not Found","message":"..."}}, distinct from
// the API's response envelope.
#pragma once

#include <cstdint>
#include <string_view>

#include "http/context.h"

namespace nurv::http {

void WriteServerError(Context& ctx, int status, std::string_view message);
// The envelope code of the server's own 503 answers (not ready, busy): the
// system-error code, as clients know it.
inline constexpr int64_t kServiceUnavailableCode = 1006;

// The API's envelope {"code":..,"data":null,"error":{"message":..}} with an
// HTTP status: the server's refusals of API requests (token, start-up, busy).
void WriteEnvelopeError(Context& ctx, int status, int64_t code, std::string_view message);
// The reason phrase of a status code ("Not Found"); "Unknown" when unlisted.
std::string_view StatusText(int status);

}  // namespace nurv::http
