#include "http/sse.h"

#include <string>

namespace nurv::http {

SseWriter::SseWriter(Context& ctx, int status) {
  ctx.SetHeader("Content-Type", "text/event-stream");
  ctx.SetHeader("Cache-Control", "no-cache");
  ctx.SetHeader("Connection", "keep-alive");
  stream_ = &ctx.Stream(status);
}

bool SseWriter::Send(std::string_view event, std::string_view data) {
  std::string out;
  if (!event.empty()) {
    out += "event:";
    out += event;
    out += '\n';
  }
  // Every line of the data is its own data field; "\r\n" and "\r" end lines too.
  size_t start = 0;
  for (;;) {
    size_t end = data.find_first_of("\r\n", start);
    out += "data:";
    out += data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += '\n';
    if (end == std::string_view::npos) break;
    start = end + (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1);
  }
  out += '\n';
  return stream_->Write(out) && stream_->Flush();
}

bool SseWriter::Comment(std::string_view text) {
  std::string out = ": ";
  out += text;
  out += "\n\n";
  return stream_->Write(out) && stream_->Flush();
}

}  // namespace nurv::http
