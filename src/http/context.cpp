#include "http/context.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/round.h"
#include "http/context_impl.h"
#include "platform/boot/cursor.h"
#include "platform/boot/event.h"

namespace nurv::http {

namespace {

constexpr size_t kStreamFlushBytes = 64 * 1024;

// A recorder's stream: chunks go to the body.
class MemorySink : public StreamSink {
 public:
  explicit MemorySink(std::string* body) : body_(body) {}
  bool Begin(int, const HeaderList&) override { return true; }
  bool Chunk(std::string_view data) override {
    body_->append(data);
    return true;
  }

 private:
  std::string* body_;
};

std::string_view Find(const HeaderList& list, std::string_view name) {
  for (const auto& [k, v] : list) {
    if (HeaderNameEquals(k, name)) return v;
  }
  return {};
}

// Quotes a file name for Content-Disposition: ASCII fallback plus RFC 5987
// form when the name has other characters.
std::string Disposition(std::string_view name) {
  std::string ascii;
  bool plain = true;
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7f) {
      plain = false;
      // One "_" per character: UTF-8 continuation bytes add none.
      if ((c & 0xC0) != 0x80) ascii.push_back('_');
    } else if (c == '"' || c == '\\') {
      ascii.push_back('_');
    } else {
      ascii.push_back(static_cast<char>(c));
    }
  }
  std::string out = fmt::format("attachment; filename=\"{}\"", ascii);
  if (!plain) {
    out += "; filename*=UTF-8''";
    for (unsigned char c : name) {
      if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c)) {
        out.push_back(static_cast<char>(c));
      } else {
        out += fmt::format("%{:02X}", c);
      }
    }
  }
  return out;
}

}  // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b) { return common::EqualFold(a, b); }

// ---- StreamWriter -------------------------------------------------------------

bool StreamWriter::Write(std::string_view data) {
  if (failed_) return false;
  pending_.append(data);
  if (pending_.size() >= kStreamFlushBytes) return Flush();
  return true;
}

bool StreamWriter::Flush() {
  if (failed_) return false;
  if (pending_.empty()) return true;
  if (!sink_->Chunk(pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

bool FinishStream(Context& ctx) {
  auto& s = ctx.impl().stream;
  return s ? s->Flush() : true;
}

// ---- Context ------------------------------------------------------------------

Context::Context(Request req) : impl_(std::make_unique<Impl>()) { impl_->req = std::move(req); }

Context::~Context() = default;

std::unique_ptr<Context> Context::Recorder() {
  Request req;
  req.method = "GET";
  req.target = "/";
  req.path = "/";
  auto ctx = std::make_unique<Context>(std::move(req));
  ctx->impl_->owned_sink = std::make_unique<MemorySink>(&ctx->impl_->body);
  ctx->impl_->sink = ctx->impl_->owned_sink.get();
  return ctx;
}

std::string_view Context::Method() const { return impl_->req.method; }
std::string_view Context::Path() const { return impl_->req.path; }
std::string_view Context::Target() const { return impl_->req.target; }
std::string_view Context::RawQuery() const { return impl_->req.raw_query; }
std::string_view Context::RemoteAddr() const { return impl_->req.remote_addr; }
const std::string& Context::Body() const { return impl_->req.body; }
std::string_view Context::Header(std::string_view name) const { return Find(impl_->req.headers, name); }

bool Context::HasHeader(std::string_view name) const {
  return std::any_of(impl_->req.headers.begin(), impl_->req.headers.end(),
                     [&](const auto& h) { return HeaderNameEquals(h.first, name); });
}

const HeaderList& Context::RequestHeaders() const { return impl_->req.headers; }

std::string_view Context::Param(std::string_view name) const {
  for (const auto& [k, v] : impl_->params) {
    if (k == name) return v;
  }
  return {};
}

const HeaderList& Context::Params() const { return impl_->params; }

static int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a malformed escape stays as it is.
static std::string FormDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

HeaderList ParseFormFields(std::string_view q) {
  HeaderList out;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    out.emplace_back(FormDecode(pair.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1)));
  }
  return out;
}

static void ParseQuery(const Context::Impl& impl) {
  if (impl.query_parsed) return;
  impl.query_parsed = true;
  impl.query = ParseFormFields(impl.req.raw_query);
}

std::string Context::Query(std::string_view name) const {
  ParseQuery(*impl_);
  for (const auto& [k, v] : impl_->query) {
    if (k == name) return v;
  }
  return {};
}

std::vector<std::string> Context::QueryValues(std::string_view name) const {
  ParseQuery(*impl_);
  std::vector<std::string> out;
  for (const auto& [k, v] : impl_->query) {
    if (k == name) out.push_back(v);
  }
  return out;
}

bool Context::HasQuery(std::string_view name) const {
  ParseQuery(*impl_);
  return std::any_of(impl_->query.begin(), impl_->query.end(), [&](const auto& p) { return p.first == name; });
}

std::string_view Context::Route() const { return impl_->route; }

std::chrono::steady_clock::time_point Context::Deadline() const { return impl_->deadline; }
void Context::SetDeadline(std::chrono::steady_clock::time_point deadline) { impl_->deadline = deadline; }
const std::shared_ptr<std::atomic<bool>>& Context::CancelFlag() const { return impl_->cancel; }

void Context::SetToken(platform::VerifiedToken token) { impl_->token = std::move(token); }

const platform::VerifiedToken* Context::Token() const { return impl_->token ? &*impl_->token : nullptr; }

void Context::Set(std::string key, std::any value) {
  for (auto& [k, v] : impl_->store) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  impl_->store.emplace_back(std::move(key), std::move(value));
}

const std::any* Context::Get(std::string_view key) const {
  for (const auto& [k, v] : impl_->store) {
    if (k == key) return &v;
  }
  return nullptr;
}

void Context::SetTrace(std::shared_ptr<spdlog::logger> logger, std::shared_ptr<platform::Event> event,
                       std::string entry_name, std::string entry_type) {
  std::lock_guard lock(impl_->cursor_mu);
  impl_->logger = std::move(logger);
  impl_->event = std::move(event);
  impl_->entry_name = std::move(entry_name);
  impl_->entry_type = std::move(entry_type);
  impl_->cursor.reset();
}

const std::shared_ptr<spdlog::logger>& Context::Logger() const {
  if (impl_->logger) return impl_->logger;
  static const std::shared_ptr<spdlog::logger> fallback = spdlog::default_logger();
  return fallback;
}

platform::Event* Context::GetEvent() const { return impl_->event.get(); }

platform::Cursor& Context::Cursor() { return *SharedCursor(); }

std::shared_ptr<platform::Cursor> Context::SharedCursor() {
  std::lock_guard lock(impl_->cursor_mu);
  if (!impl_->cursor) {
    impl_->cursor = std::make_shared<platform::Cursor>(impl_->logger ? impl_->logger : spdlog::default_logger(),
                                                       impl_->event, impl_->entry_name, impl_->entry_type);
  }
  return impl_->cursor;
}

void Context::SetStatus(int status) { impl_->status = status; }
int Context::ResponseStatus() const { return impl_->status; }

void Context::SetHeader(std::string_view name, std::string_view value) {
  RemoveHeader(name);
  AddHeader(name, value);
}

void Context::AddHeader(std::string_view name, std::string_view value) {
  impl_->resp_headers.emplace_back(std::string(name), std::string(value));
}

void Context::RemoveHeader(std::string_view name) {
  std::erase_if(impl_->resp_headers, [&](const auto& h) { return HeaderNameEquals(h.first, name); });
}

std::string_view Context::ResponseHeader(std::string_view name) const { return Find(impl_->resp_headers, name); }

const HeaderList& Context::ResponseHeaders() const { return impl_->resp_headers; }

void Context::WriteJson(int status, std::string json) {
  WriteBytes(status, "application/json; charset=utf-8", std::move(json));
}

void Context::WriteBytes(int status, std::string_view content_type, std::string bytes) {
  if (impl_->kind == BodyKind::kStream) {
    // The head has left: only more data can follow.
    impl_->stream->Write(bytes);
    return;
  }
  impl_->status = status;
  if (!content_type.empty()) SetHeader("Content-Type", content_type);
  impl_->kind = BodyKind::kBuffer;
  impl_->body = std::move(bytes);
}

void Context::WriteString(int status, std::string_view text) {
  WriteBytes(status, "text/plain; charset=utf-8", std::string(text));
}

Status Context::WriteFile(int status, const std::string& path, std::string_view content_type,
                          std::string_view download_name) {
  if (impl_->kind == BodyKind::kStream) return Fail(Error::Plain("http: a stream was already started"));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return Fail(Error::Plain(fmt::format("http: file {}: {}", path, std::strerror(errno))));
  }
  if (!S_ISREG(st.st_mode)) return Fail(Error::Plain(fmt::format("http: file {}: not a regular file", path)));
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return Fail(Error::Plain(fmt::format("http: file {}: cannot be read", path)));
  impl_->status = status;
  SetHeader("Content-Type", content_type.empty() ? std::string_view("application/octet-stream") : content_type);
  if (!download_name.empty()) SetHeader("Content-Disposition", Disposition(download_name));
  if (impl_->owned_sink) {
    // A recorder keeps the file's bytes.
    impl_->body.assign(std::istreambuf_iterator<char>(probe), {});
  }
  impl_->kind = BodyKind::kFile;
  impl_->file = path;
  return Ok();
}

StreamWriter& Context::Stream(int status) {
  if (impl_->kind == BodyKind::kStream) return *impl_->stream;
  impl_->status = status;
  impl_->kind = BodyKind::kStream;
  impl_->body.clear();
  impl_->stream = std::make_unique<StreamWriter>(impl_->sink);
  if (!impl_->sink || !impl_->sink->Begin(status, impl_->resp_headers)) impl_->stream->failed_ = true;
  return *impl_->stream;
}

bool Context::Written() const { return impl_->kind != BodyKind::kNone; }
Context::BodyKind Context::Kind() const { return impl_->kind; }
std::string& Context::ResponseBody() { return impl_->body; }
const std::string& Context::ResponseFile() const { return impl_->file; }

}  // namespace nurv::http
