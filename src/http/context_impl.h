// The private representation of Context, shared by the server and the
// middleware of this package. No Beast here: the connection fills it from its
// own types.
#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/context.h"

namespace nurv::http {

struct Context::Impl {
  Request req;
  HeaderList params;
  std::string route;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  mutable bool query_parsed = false;
  mutable HeaderList query;

  std::optional<platform::VerifiedToken> token;
  std::vector<std::pair<std::string, std::any>> store;

  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<platform::Event> event;
  std::string entry_name;
  std::string entry_type;
  std::mutex cursor_mu;
  std::shared_ptr<platform::Cursor> cursor;

  int status = 200;
  HeaderList resp_headers;
  BodyKind kind = BodyKind::kNone;
  std::string body;
  std::string file;
  StreamSink* sink = nullptr;               // the connection's, set before the chain runs
  std::unique_ptr<StreamSink> owned_sink;   // a recorder's
  std::unique_ptr<StreamWriter> stream;
};

// Case-insensitive comparison of header names.
bool HeaderNameEquals(std::string_view a, std::string_view b);

// Ends a streamed answer: sends what is pending. The connection then writes
// the last chunk.
bool FinishStream(Context& ctx);

}  // namespace nurv::http
