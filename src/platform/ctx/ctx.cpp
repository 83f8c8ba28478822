#include "platform/ctx/ctx.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace nurv::platform {

// Every state has its own lock; a cancel walks down to the children (parent
// lock, then child lock), so locks are always taken top-down.
struct Ctx::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  std::optional<Error> cause;
  std::optional<Clock::time_point> deadline;  // nearest of this and ancestors
  std::vector<std::weak_ptr<State>> children;

  void CancelTree(const std::optional<Error>& why) {
    std::vector<std::shared_ptr<State>> kids;
    {
      std::lock_guard lk(mu);
      if (cancelled) return;
      cancelled = true;
      cause = why;
      for (auto& w : children) {
        if (auto c = w.lock()) kids.push_back(std::move(c));
      }
      children.clear();
    }
    cv.notify_all();
    for (auto& k : kids) k->CancelTree(why);
  }
};

Ctx Ctx::Background() { return Ctx(std::make_shared<State>()); }

Ctx Ctx::WithCancel() const {
  auto child = std::make_shared<State>();
  std::unique_lock lk(s_->mu);
  child->deadline = s_->deadline;
  if (s_->cancelled) {
    child->cancelled = true;
    child->cause = s_->cause;
  } else {
    std::erase_if(s_->children, [](const std::weak_ptr<State>& w) { return w.expired(); });
    s_->children.push_back(child);
  }
  return Ctx(child);
}

Ctx Ctx::WithDeadline(Clock::time_point at) const {
  Ctx c = WithCancel();
  std::lock_guard lk(c.s_->mu);
  if (!c.s_->deadline || at < *c.s_->deadline) c.s_->deadline = at;
  return c;
}

void Ctx::Cancel(std::optional<Error> cause) const { s_->CancelTree(cause); }

bool Ctx::Done() const {
  std::lock_guard lk(s_->mu);
  return s_->cancelled || (s_->deadline && Clock::now() >= *s_->deadline);
}

std::optional<Error> Ctx::Err() const {
  std::lock_guard lk(s_->mu);
  if (s_->cancelled) return Error::Plain(std::string(kCanceledText));
  if (s_->deadline && Clock::now() >= *s_->deadline) return Error::Plain(std::string(kDeadlineText));
  return std::nullopt;
}

std::optional<Error> Ctx::Cause() const {
  std::lock_guard lk(s_->mu);
  return s_->cause;
}

std::optional<Ctx::Clock::time_point> Ctx::Deadline() const {
  std::lock_guard lk(s_->mu);
  return s_->deadline;
}

bool Ctx::Sleep(Clock::duration d) const {
  auto until = Clock::now() + d;
  std::unique_lock lk(s_->mu);
  auto end = s_->deadline ? std::min(until, *s_->deadline) : until;
  s_->cv.wait_until(lk, end, [&] { return s_->cancelled; });
  return s_->cancelled || (s_->deadline && Clock::now() >= *s_->deadline);
}

void Ctx::Wait() const {
  std::unique_lock lk(s_->mu);
  if (s_->deadline) {
    s_->cv.wait_until(lk, *s_->deadline, [&] { return s_->cancelled; });
  } else {
    s_->cv.wait(lk, [&] { return s_->cancelled; });
  }
}

namespace {
bool ChainHasPlain(const Error& err, std::string_view text) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (!e->IsCoded() && e->Text() == text) return true;
  }
  return false;
}
}  // namespace

bool IsCanceled(const Error& err) { return ChainHasPlain(err, kCanceledText); }
bool IsDeadlineExceeded(const Error& err) { return ChainHasPlain(err, kDeadlineText); }

}  // namespace nurv::platform
