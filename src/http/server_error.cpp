#include "http/server_error.h"

#include <string>

#include "common/json_writer.h"

namespace nurv::http {

std::string_view StatusText(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Unknown";
  }
}

void WriteServerError(Context& ctx, int status, std::string_view message) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("error");
  w.BeginObject();
  w.Key("code");
  w.Int(status);
  w.Key("status");
  w.String(StatusText(status));
  w.Key("message");
  w.String(message);
  w.EndObject();
  w.EndObject();
  ctx.WriteJson(status, std::move(out));
}

void WriteEnvelopeError(Context& ctx, int status, int64_t code, std::string_view message) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("code");
  w.Int(code);
  w.Key("data");
  w.Null();
  w.Key("error");
  w.BeginObject();
  w.Key("message");
  w.String(message);
  w.EndObject();
  w.EndObject();
  ctx.WriteJson(status, std::move(out));
}

}  // namespace nurv::http
