// PublicSource: fetches reference-data documents over HTTP from a list of
// interchangeable base addresses and keeps the last good copy of each, with
// a small meta file (ETag, sync time, address), in a cache folder, so every
// later fetch is a conditional request and a restarted server starts from
// the cache without network access.
//
// Thread safety: every operation may be called from any thread at once. A
// lock guards only the preferred address; cache files are replaced by
// rename, so a reader sees an old or a new file, never part of one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "error/error.h"

namespace nurv::http {
class Client;
}

namespace nurv::offer {

// The default public endpoint (README "Reference data").
inline constexpr std::string_view kDefaultPublicEndpoint = "https://offer.nurv.dev";

// The meta file of a cached document.
struct CacheMeta {
  std::string ETag;
  common::Time SyncedAt{};
  std::string URL;
  static void Describe(common::RecordBuilder<CacheMeta>& b);
};

// Time before 1970 or at it counts as never set.
inline bool IsZeroTime(common::Time t) { return t <= common::Time{}; }

struct PublicSourceOptions {
  // Total time per request, body included.
  std::chrono::milliseconds timeout{90'000};
  // Largest document accepted, compressed and after decompression.
  size_t max_document_bytes = 64 * 1024 * 1024;
  std::function<common::Time()> now;  // the clock; system time when empty
  // Asked between addresses and while a body arrives: true ends the fetch.
  std::function<bool()> stopping;
};

class PublicSource {
 public:
  PublicSource(std::vector<std::string> base_urls, std::string cache_dir, PublicSourceOptions options = {});
  ~PublicSource();

  struct Fetched {
    std::string bytes;
    std::string origin;  // the full address used; empty on failure
  };
  // The document from the first base address that gives a usable answer,
  // starting with the one that answered last. The error names the key and
  // every address's failure: "offer <key>: <failure>; <failure>".
  Result<Fetched> Get(std::string_view key);

  struct Cached {
    std::string bytes;
    CacheMeta meta;  // empty when the meta file is missing or broken
    bool has_meta = false;
  };
  // The cached copy; none without a cache folder or file. A copy without a
  // sync time is dated by the file's modification time.
  std::optional<Cached> GetCached(std::string_view key) const;
  // Deletes the cached copy and its meta file.
  void Drop(std::string_view key) const;

  const std::vector<std::string>& urls() const { return urls_; }
  const std::string& dir() const { return dir_; }
  size_t preferred() const;

  // Gunzips documents whose key ends in ".gz" (others unchanged), refusing
  // an output larger than `max_bytes` with an error naming the key.
  static Result<std::string> MaybeGunzip(std::string_view key, std::string_view body, size_t max_bytes);
  // MaybeGunzip, then a syntax check: "not valid JSON".
  Status ValidJson(std::string_view key, std::string_view body) const;

 private:
  struct Answer {
    std::string body;
    bool not_modified = false;
    std::string etag;
  };
  Result<Answer> Fetch(const std::string& url, const std::optional<Cached>& cached) const;
  void Save(std::string_view key, std::string_view body, const std::string& etag, common::Time at,
            const std::string& url) const;
  void Touch(std::string_view key, CacheMeta meta, const std::string& url) const;
  std::string PathOf(std::string_view key) const;
  common::Time Now() const;

  std::vector<std::string> urls_;
  std::string dir_;
  PublicSourceOptions options_;
  std::unique_ptr<http::Client> client_;
  mutable std::mutex mu_;
  size_t preferred_ = 0;  // guarded by mu_
};

}  // namespace nurv::offer
