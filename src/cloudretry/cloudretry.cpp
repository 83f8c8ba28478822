#include "cloudretry/cloudretry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace nurv::cloudretry {

namespace {

// Outside the codes of the error table: never shown as a code of its own.
constexpr int64_t kPermanentMark = -1;

constexpr std::array<std::string_view, 23> kFragments = {
    "connection reset", "connection refused", "broken pipe",        "i/o timeout",
    "timeout",          "timed out",          "tls handshake",      "unexpected eof",
    "no such host",     "network is unreachable", "throttl",        "too many requests",
    "rate limit",       "ratelimit",          "requestlimitexceeded", "serviceunavailable",
    "service unavailable", "internalerror",   "internal error",     "bad gateway",
    "gateway timeout",  "server busy",        "serverbusy"};

const RE2& ServerError() {
  static const RE2 re(R"((?i)(status ?code|http ?status|status)[^0-9]{0,4}5\d\d\b)");
  return re;
}

bool ChainHas(const Error& err, const std::function<bool(const Error&)>& pred) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (pred(*e)) return true;
  }
  return false;
}

}  // namespace

Error Permanent(const Error& err) {
  if (IsPermanent(err)) return err;
  return Error::Coded(kPermanentMark, err.PublicMsg(), err.Loggable(), std::make_shared<Error>(err));
}

std::optional<Error> Permanent(const std::optional<Error>& err) {
  if (!err) return std::nullopt;
  return Permanent(*err);
}

bool IsPermanent(const Error& err) {
  return ChainHas(err, [](const Error& e) { return e.IsCoded() && e.Code() == kPermanentMark; });
}

bool Transient(const std::optional<Error>& err) {
  if (!err || IsPermanent(*err)) return false;
  if (platform::IsCanceled(*err)) return false;
  if (platform::IsDeadlineExceeded(*err)) return true;
  if (ChainHas(*err, [](const Error& e) {
        if (e.IsCoded()) return false;
        auto t = e.Text();
        return t == "EOF" || t == "unexpected EOF";
      })) {
    return true;
  }
  std::string text = err->Text();
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (auto f : kFragments) {
    if (text.find(f) != std::string::npos) return true;
  }
  return RE2::PartialMatch(text, ServerError());
}

Status Do(const platform::Ctx& ctx, const std::function<Status()>& call, Backoff b) {
  auto wait = b.First;
  for (int n = 1;; ++n) {
    auto st = call();
    if (st || !Transient(st.error()) || n == 3) return st;
    if (ctx.Sleep(wait)) return st;
    wait *= 2;
  }
}

}  // namespace nurv::cloudretry
