#include "provider/common/paging.h"

#include "cloudretry/cloudretry.h"
#include "platform/ctx/ctx.h"

namespace nurv::provider::common {

Paginator Paginator::ByOffset(int64_t start, int64_t max_pages) { return Paginator(false, start, 0, max_pages); }

Paginator Paginator::ByPage(int64_t first_page, int64_t page_size, int64_t max_pages) {
  return Paginator(true, first_page, page_size < 1 ? 1 : page_size, max_pages);
}

bool Paginator::HasMorePages() const {
  if (ended_) return false;
  if (first_page_) return true;
  return pages_ < max_pages_ && Remaining();
}

bool Paginator::Remaining() const {
  // A page number counts pages, the total counts entries.
  if (by_page_) return (position_ - first_) * page_size_ < total_;
  return position_ < total_;
}

Status Paginator::CheckMore() const {
  if (!HasMorePages()) return Fail(Error::Plain("no more pages available"));
  return Ok();
}

Status Paginator::Advance(const PageInfo& page) {
  if (page.total) total_ = *page.total;
  ++pages_;
  first_page_ = false;
  if (page.count <= 0) {
    bool early = Remaining();
    ended_ = true;
    if (early) {
      return Fail(Error::Plain("page at " + std::to_string(position_) + " came back empty before the total of " +
                               std::to_string(total_)));
    }
    return Ok();
  }
  position_ += by_page_ ? 1 : page.count;
  if (page.cursor && !page.cursor->empty()) {
    if (!cursors_seen_.insert(*page.cursor).second) {
      ended_ = true;
      return Fail(Error::Plain("the list handed out the same cursor twice at " + std::to_string(position_)));
    }
    cursor_ = *page.cursor;
  }
  if (pages_ >= max_pages_ && Remaining()) {
    ended_ = true;
    return Fail(Error::Plain("the list goes on past " + std::to_string(max_pages_) + " pages"));
  }
  return Ok();
}

Status PageWithRetry(const platform::Ctx& ctx, int attempts, const std::function<Status()>& fetch,
                     const std::function<bool(const Error&)>& is_permanent,
                     const std::function<void()>& take_token) {
  for (int n = 1;; ++n) {
    auto st = fetch();
    if (st) return st;
    if (is_permanent(st.error())) return Fail(cloudretry::Permanent(st.error()));
    if (!cloudretry::Transient(st.error()) || n >= attempts) return st;
    if (ctx.Sleep(std::chrono::seconds(n))) return st;
    if (take_token) take_token();
  }
}

void PullFailures::Add(std::string_view what, const std::optional<Error>& err) {
  if (!err) return;
  if (cloudretry::IsPermanent(*err) || is_permanent_(*err)) permanent_.store(true);
  failures_.Add(what, err);
}

std::optional<Error> PullFailures::Err() const {
  auto err = failures_.Err();
  if (err && permanent_.load()) return cloudretry::Permanent(*err);
  return err;
}

}  // namespace nurv::provider::common
