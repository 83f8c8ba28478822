// SseWriter: a server-sent-event stream over a Context. It starts the
// streamed answer with Content-Type "text/event-stream", Cache-Control
// "no-cache" and Connection "keep-alive", then writes events in the standard
// framing: "event:<name>" (when a name is given), one "data:<line>" per line
// of data, and an empty line; each event is flushed to the client.
//
// Thread safety: one writer per request, used by the task that runs it.
#pragma once

#include <string_view>

#include "http/context.h"

namespace nurv::http {

class SseWriter {
 public:
  explicit SseWriter(Context& ctx, int status = 200);
  // False once the client is gone.
  bool Send(std::string_view event, std::string_view data);
  bool Data(std::string_view data) { return Send({}, data); }
  // A comment line (": text"), which clients ignore: keeps idle streams open.
  bool Comment(std::string_view text);
  bool ClientGone() const { return stream_->ClientGone(); }

 private:
  StreamWriter* stream_;
};

}  // namespace nurv::http
