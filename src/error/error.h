// Error: the coded error value that every operation returns and every API
// response carries (its code and public message).
//
// An Error is either coded (it has a code from the table in codes below and a
// message safe to show to clients) or plain (an internal failure with a text,
// used as the cause of a coded error, like a library's error). Errors are
// immutable values; copies share the cause and the captured stack.
//
// Thread safety: an Error may be copied and read from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// One captured code address.
struct Frame {
  uintptr_t pc = 0;

  std::string File() const;      // full source path, "unknown" when unresolved
  std::string Function() const;  // full function name, "unknown" when unresolved
  int Line() const;              // 0 when unresolved

  std::string Base() const;       // %s: base name of the source file
  std::string Detailed() const;   // %+s: function, newline, tab, full path
  std::string ShortName() const;  // %n
  std::string V() const;          // %v: base:line
  std::string PlusV() const;      // %+v: function\n\tpath:line
  std::string Text() const;       // "function path:line", or "unknown"
};

// Frames, innermost first.
struct StackTrace {
  std::vector<Frame> frames;

  std::string S() const;      // %s: "[a.cpp b.cpp]"
  std::string V() const;      // %v: "[a.cpp:1 b.cpp:2]"
  std::string PlusV() const;  // %+v: "\n" + frame %+v, for every frame
  std::string HashV() const;  // %#v: raw addresses
};

// Base name of a path by the usual rule: trailing '/' dropped, the part after
// the last '/', "." for an empty path and "/" for a path of only slashes.
std::string PathBase(std::string_view path);
// Short function name: after the last '/', then after the first '.'.
std::string FuncName(std::string_view full);

class Error {
 public:
  int64_t Code = 0;
  std::string PublicMsg;
  std::shared_ptr<const Error> Cause;
  bool Loggable = false;
  bool Printed = false;

  Error() = default;

  // A plain (uncoded) error with a text and the stack of its creation; what a
  // library failure or an internal check becomes.
  static Error Plain(std::string text);
  // A coded error; most code uses the constructors in nerr instead.
  static Error Coded(int64_t code, std::string public_msg, bool loggable,
                     std::shared_ptr<const Error> cause, int skip_frames = 0);

  bool IsCoded() const { return coded_; }

  // The text: the cause's text when there is a cause, else
  // "code:%d message:%s" (a plain error: its own text).
  std::string Text() const;
  // %q: the text in double quotes with escapes.
  std::string Quoted() const;
  // %+v: the cause's detailed rendering ("<nil>" without a cause) followed by
  // the stack, one "\n"+frame per address.
  std::string Detailed() const;
  // The captured stack (a fresh list).
  nurv::StackTrace StackTrace() const;
  bool HasStack() const { return stack_ && !stack_->empty(); }

 private:
  bool coded_ = false;
  std::string plain_text_;  // text of a plain error
  std::shared_ptr<const std::vector<uintptr_t>> stack_;

  friend struct ErrorAccess;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
// Success of a Status-returning operation.
inline Status Ok() { return {}; }

// Captures the current stack, skipping `skip` frames above the caller.
std::shared_ptr<const std::vector<uintptr_t>> CaptureStack(int skip);

}  // namespace nurv
