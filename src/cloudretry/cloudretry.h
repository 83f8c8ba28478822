// Cloud-call retry: one rule for which errors of a cloud API are worth
// another try (dropped connections, throttling, server errors), a mark that
// makes an error final, and a loop of at most three calls around one call.
//
//   auto page = cloudretry::Page<ListResult>(ctx, [&] { return client.List(token); });
//   return cloudretry::Permanent(err);  // stops every retry above, too
//
// Thread safety: all functions may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "error/error.h"
#include "platform/ctx/ctx.h"

namespace nurv::cloudretry {

// The error, marked final: its text stays, the mark is found anywhere in the
// chain of causes. Marking twice gives one mark.
Error Permanent(const Error& err);
std::optional<Error> Permanent(const std::optional<Error>& err);
bool IsPermanent(const Error& err);

// Whether another try may succeed.
bool Transient(const std::optional<Error>& err);

// The waits between tries: first, then doubled.
struct Backoff {
  std::chrono::milliseconds First{std::chrono::seconds(1)};
};

// At most three calls; transient errors are tried again after 1 s and 2 s.
// When ctx ends during a wait the last call's error is returned.
Status Do(const platform::Ctx& ctx, const std::function<Status()>& call, Backoff b = {});

// Do around one fetch, keeping the value of the last one.
template <class T>
Result<T> Page(const platform::Ctx& ctx, const std::function<Result<T>()>& fetch, Backoff b = {}) {
  std::optional<Result<T>> last;
  auto st = Do(
      ctx,
      [&]() -> Status {
        last = fetch();
        if (!*last) return Fail(last->error());
        return Ok();
      },
      b);
  if (!st) return Fail(st.error());
  return std::move(*last);
}

}  // namespace nurv::cloudretry
