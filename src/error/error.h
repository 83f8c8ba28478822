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
#include <utility>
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
  Error() = default;

  // A plain (uncoded) error with a text and the stack of its creation; what a
  // library failure or an internal check becomes. With a cause, the cause is
  // kept for readers of Cause() (the text stays this error's own).
  static Error Plain(std::string text);
  static Error Plain(std::string text, std::shared_ptr<const Error> cause);
  // A plain error that is an ordinary outcome (a row not found, a value that
  // did not parse, a closed input): no stack is walked for it.
  static Error Outcome(std::string text);
  // A coded error; most code uses the constructors in nerr instead. The stack
  // is captured only for loggable errors (those logged as system errors);
  // ordinary refusals are cheap to make.
  static Error Coded(int64_t code, std::string public_msg, bool loggable,
                     std::shared_ptr<const Error> cause, int skip_frames = 0);
  // An error known only by its public message, as stored or received JSON
  // carries it: uncoded, no stack.
  static Error Message(std::string public_msg);

  // The fields are fixed at creation; these read them.
  int64_t Code() const { return code_; }
  const std::string& PublicMsg() const { return public_msg_; }
  const std::shared_ptr<const Error>& Cause() const { return cause_; }
  bool Loggable() const { return loggable_; }
  // Set on the copy a logger keeps once it wrote the stack, so it is not
  // written twice.
  bool Printed() const { return printed_; }
  Error AsPrinted() const {
    Error e = *this;
    e.printed_ = true;
    return e;
  }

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
  int64_t code_ = 0;
  std::string public_msg_;
  std::shared_ptr<const Error> cause_;
  bool loggable_ = false;
  bool printed_ = false;
  bool coded_ = false;
  std::string plain_text_;  // text of a plain error
  std::shared_ptr<const std::vector<uintptr_t>> stack_;
};

// The result of an operation: a value or an Error. Never drop one: a caller
// that truly does not care says so with a (void) cast and a comment.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using Base = std::expected<T, Error>;
  using Base::Base;
  using Base::operator=;
  Result() = default;
  Result(const Base& b) : Base(b) {}             // NOLINT: implicit on purpose
  Result(Base&& b) : Base(std::move(b)) {}       // NOLINT
};
using Status = Result<void>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
// Success of a Status-returning operation.
inline Status Ok() { return {}; }

// Captures the current stack, skipping `skip` frames above the caller.
std::shared_ptr<const std::vector<uintptr_t>> CaptureStack(int skip);

}  // namespace nurv
