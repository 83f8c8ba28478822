// Paging over a cloud's list calls, and what a pull of many pages does with
// failures: a bounded paginator, page retry, and a collector of the failed
// parts of one pull.
//
// The paginator keeps the position to ask for (an entry offset, or a page
// number for lists paged by number), the total the cloud last reported and
// an optional cursor text. It stops when the total is reached, and refuses a
// page that comes back empty before the total, a cursor the cloud hands out
// twice, and more pages than its bound: a cloud that never says "done" must
// not keep a pull going for ever.
//
// Thread safety: a paginator belongs to one task; PullFailures may be fed
// from several tasks at once and read once they have all ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/core/steplog.h"
#include "error/error.h"

namespace nurv::platform {
class Ctx;
}  // namespace nurv::platform

namespace nurv::provider::common {

// What a paginator needs to know of one answered page.
struct PageInfo {
  int64_t count = 0;             // entries on the page
  std::optional<int64_t> total;  // absent: the previous total stays
  std::optional<std::string> cursor;
};

class Paginator {
 public:
  // By entry offset, starting at `start` (usually 0).
  static Paginator ByOffset(int64_t start, int64_t max_pages = kDefaultMaxPages);
  // By page number from `first_page` (usually 1), page_size entries a page.
  static Paginator ByPage(int64_t first_page, int64_t page_size, int64_t max_pages = kDefaultMaxPages);

  static constexpr int64_t kDefaultMaxPages = 10'000;

  // True before the first page and while entries remain.
  bool HasMorePages() const;
  // The offset or page number of the next request.
  int64_t Position() const { return position_; }
  // The cursor of the next request; empty before the first page.
  const std::string& Cursor() const { return cursor_; }
  int64_t Total() const { return total_; }
  // Takes in an answered page. A page that breaks the rules above ends the
  // listing (HasMorePages turns false) and is an error.
  Status Advance(const PageInfo& page);
  // Fails with "no more pages available" once the listing has ended.
  Status CheckMore() const;

 private:
  Paginator(bool by_page, int64_t start, int64_t page_size, int64_t max_pages)
      : by_page_(by_page), position_(start), first_(start), page_size_(page_size), max_pages_(max_pages) {}
  bool Remaining() const;
  bool by_page_;
  int64_t position_;
  int64_t first_;
  int64_t page_size_;
  int64_t max_pages_;
  int64_t total_ = 0;
  int64_t pages_ = 0;
  bool first_page_ = true;
  bool ended_ = false;
  std::string cursor_;
  std::set<std::string> cursors_seen_;
};

// One page fetched with up to `attempts` tries: a success returns at once, a
// failure is_permanent calls final returns marked permanent, one that is not
// transient returns as it is; otherwise, unless it was the last try, it waits
// n seconds (n the try's number; cut short when ctx ends) and takes a token
// (take_token) before trying again.
Status PageWithRetry(const platform::Ctx& ctx, int attempts, const std::function<Status()>& fetch,
                     const std::function<bool(const Error&)>& is_permanent,
                     const std::function<void()>& take_token);

// The failed parts (months, regions) of one pull that runs them at once.
class PullFailures {
 public:
  explicit PullFailures(std::function<bool(const Error&)> is_permanent) : is_permanent_(std::move(is_permanent)) {}
  void Add(std::string_view what, const std::optional<Error>& err);
  // None when nothing failed; else "%d failed (%s): %s" over the parts and
  // the first error, marked permanent when any failure was.
  std::optional<Error> Err() const;

 private:
  std::function<bool(const Error&)> is_permanent_;
  base::Failures failures_;
  std::atomic<bool> permanent_{false};
};

}  // namespace nurv::provider::common
