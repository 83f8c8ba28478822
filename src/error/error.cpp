#include "error/error.h"

#include <execinfo.h>

#include <cstdio>
#include <utility>

#include <boost/stacktrace/frame.hpp>


namespace nurv {

namespace {
constexpr int kMaxFrames = 32;

boost::stacktrace::frame Resolve(uintptr_t pc) {
  return boost::stacktrace::frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(pc));
}

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}
}  // namespace

std::string PathBase(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::string FuncName(std::string_view full) {
  auto slash = full.rfind('/');
  if (slash != std::string_view::npos) full.remove_prefix(slash + 1);
  auto dot = full.find('.');
  if (dot != std::string_view::npos) full.remove_prefix(dot + 1);
  return std::string(full);
}

std::string Frame::File() const {
  if (pc == 0) return "unknown";
  auto f = Resolve(pc).source_file();
  return f.empty() ? "unknown" : f;
}
std::string Frame::Function() const {
  if (pc == 0) return "unknown";
  auto n = Resolve(pc).name();
  return n.empty() ? "unknown" : n;
}
int Frame::Line() const {
  if (pc == 0) return 0;
  return static_cast<int>(Resolve(pc).source_line());
}
std::string Frame::Base() const { return PathBase(File()); }
std::string Frame::Detailed() const { return Function() + "\n\t" + File(); }
std::string Frame::ShortName() const { return FuncName(Function()); }
std::string Frame::V() const { return Base() + ":" + std::to_string(Line()); }
std::string Frame::PlusV() const { return Detailed() + ":" + std::to_string(Line()); }
std::string Frame::Text() const {
  auto fn = Function();
  if (fn == "unknown") return "unknown";
  return fn + " " + File() + ":" + std::to_string(Line());
}

std::string StackTrace::S() const {
  std::string out = "[";
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i) out += ' ';
    out += frames[i].Base();
  }
  return out + "]";
}
std::string StackTrace::V() const {
  std::string out = "[";
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i) out += ' ';
    out += frames[i].V();
  }
  return out + "]";
}
std::string StackTrace::PlusV() const {
  std::string out;
  for (const auto& f : frames) {
    out += '\n';
    out += f.PlusV();
  }
  return out;
}
std::string StackTrace::HashV() const {
  std::string out = "[]Frame{";
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i) out += ", ";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zx", static_cast<size_t>(frames[i].pc));
    out += buf;
  }
  return out + "}";
}

__attribute__((noinline)) std::shared_ptr<const std::vector<uintptr_t>> CaptureStack(int skip) {
  void* buf[kMaxFrames + 12];
  int want = kMaxFrames + skip + 4;
  if (want > static_cast<int>(std::size(buf))) want = static_cast<int>(std::size(buf));
  int n = backtrace(buf, want);
  // The caller's frame is normally the second (after this function's), but
  // tools that intercept backtrace (the sanitizers) put frames of their own
  // first: find it by its return address.
  void* caller = __builtin_return_address(0);
  int first = 1;
  for (int i = 0; i < n; ++i) {
    if (buf[i] == caller) {
      first = i;
      break;
    }
  }
  auto out = std::make_shared<std::vector<uintptr_t>>();
  for (int i = first + skip; i < n && static_cast<int>(out->size()) < kMaxFrames; ++i) {
    out->push_back(reinterpret_cast<uintptr_t>(buf[i]));
  }
  return out;
}

Error Error::Plain(std::string text) {
  Error e;
  e.plain_text_ = std::move(text);
  e.stack_ = CaptureStack(1);
  return e;
}

Error Error::Plain(std::string text, std::shared_ptr<const Error> cause) {
  Error e;
  e.plain_text_ = std::move(text);
  e.cause_ = std::move(cause);
  e.stack_ = CaptureStack(1);
  return e;
}

Error Error::Outcome(std::string text) {
  Error e;
  e.plain_text_ = std::move(text);
  return e;
}

Error Error::Coded(int64_t code, std::string public_msg, bool loggable,
                   std::shared_ptr<const Error> cause, int skip_frames) {
  Error e;
  e.coded_ = true;
  e.code_ = code;
  e.public_msg_ = std::move(public_msg);
  e.loggable_ = loggable;
  e.cause_ = std::move(cause);
  if (loggable) e.stack_ = CaptureStack(1 + skip_frames);
  return e;
}

Error Error::Message(std::string public_msg) {
  Error e;
  e.public_msg_ = std::move(public_msg);
  return e;
}

std::string Error::Text() const {
  if (!coded_) return plain_text_;
  if (cause_) return cause_->Text();
  return "code:" + std::to_string(code_) + " message:" + public_msg_;
}

std::string Error::Quoted() const {
  std::string out;
  AppendQuoted(out, Text());
  return out;
}

std::string Error::Detailed() const {
  std::string out;
  if (!coded_) {
    out = plain_text_;
  } else if (cause_) {
    out = cause_->Detailed();
  } else {
    out = "<nil>";
  }
  if (stack_) {
    for (auto pc : *stack_) {
      out += '\n';
      out += Frame{pc}.PlusV();
    }
  }
  return out;
}

StackTrace Error::StackTrace() const {
  nurv::StackTrace st;
  if (stack_) {
    for (auto pc : *stack_) st.frames.push_back(Frame{pc});
  }
  return st;
}

}  // namespace nurv
