#include "offer/public_source.h"

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "http/client.h"
#include "http/middleware.h"
#include "offer/pkg/files.h"

namespace nurv::offer {

void CacheMeta::Describe(common::RecordBuilder<CacheMeta>& b) {
  NURV_FIELD(b, ETag, "etag");
  NURV_FIELD(b, SyncedAt, "syncedAt");
  NURV_FIELD(b, URL, "url");
}

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

// Creates the missing folders of `folder`, each with mode 0755 whatever the
// process's file mask, as the cached files are 0644.
bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
  if (!MakeFolders(folder.parent_path())) return false;
  if (::mkdir(folder.c_str(), 0755) != 0) return errno == EEXIST;
  return ::chmod(folder.c_str(), 0755) == 0;
}

}  // namespace

PublicSource::PublicSource(std::vector<std::string> base_urls, std::string cache_dir, PublicSourceOptions options)
    : dir_(std::move(cache_dir)), options_(std::move(options)), client_(std::make_unique<http::Client>()) {
  if (base_urls.empty()) base_urls.emplace_back(kDefaultPublicEndpoint);
  for (auto& u : base_urls) {
    while (!u.empty() && u.back() == '/') u.pop_back();
    urls_.push_back(std::move(u));
  }
}

PublicSource::~PublicSource() = default;

size_t PublicSource::preferred() const {
  std::lock_guard lock(mu_);
  return preferred_;
}

common::Time PublicSource::Now() const {
  if (options_.now) return options_.now();
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string PublicSource::PathOf(std::string_view key) const { return dir_ + "/" + std::string(key); }

Result<PublicSource::Fetched> PublicSource::Get(std::string_view key) {
  std::optional<Cached> cached = GetCached(key);
  size_t start = preferred();
  std::vector<std::string> failures;
  for (size_t n = 0; n < urls_.size(); ++n) {
    if (options_.stopping && options_.stopping()) {
      failures.emplace_back("stopped");
      break;
    }
    size_t i = (start + n) % urls_.size();
    std::string url = urls_[i] + "/" + std::string(key);
    // The origin is recorded and shown: without user info.
    std::string origin = http::RedactUrl(url);
    auto answer = Fetch(url, cached);
    if (!answer) {
      failures.push_back(answer.error().Text());
      continue;
    }
    {
      std::lock_guard lock(mu_);
      preferred_ = i;
    }
    if (answer->not_modified) {
      // A 304 to a request that named no copy leaves nothing to serve.
      if (!cached) {
        failures.push_back(fmt::format("{}: HTTP 304 without a cached copy", origin));
        continue;
      }
      if (cached->has_meta) Touch(key, cached->meta, origin);
      return Fetched{std::move(cached->bytes), origin};
    }
    if (auto st = ValidJson(key, answer->body); !st) {
      failures.push_back(fmt::format("{}: {}", origin, st.error().Text()));
      continue;
    }
    Save(key, answer->body, answer->etag, Now(), origin);
    return Fetched{std::move(answer->body), origin};
  }
  std::string joined;
  for (size_t i = 0; i < failures.size(); ++i) {
    if (i) joined += "; ";
    joined += failures[i];
  }
  return Fail(Error::Plain(fmt::format("offer {}: {}", key, joined)));
}

Result<PublicSource::Answer> PublicSource::Fetch(const std::string& url, const std::optional<Cached>& cached) const {
  http::ClientRequest req;
  req.url = url;
  req.timeout = options_.timeout;
  req.max_response_bytes = options_.max_document_bytes;
  if (cached && cached->has_meta && !cached->meta.ETag.empty()) {
    req.headers.emplace_back("If-None-Match", cached->meta.ETag);
  }
  std::string body;
  size_t limit = options_.max_document_bytes;
  bool too_large = false;
  req.on_body = [&](std::string_view piece) {
    if (options_.stopping && options_.stopping()) return false;
    if (body.size() + piece.size() > limit) {
      too_large = true;
      return false;
    }
    body.append(piece);
    return true;
  };
  auto resp = client_->Do(req);
  // Texts name the address without user info: they are logged and shown.
  if (too_large) {
    return Fail(Error::Plain(fmt::format("{}: document larger than {} bytes", http::RedactUrl(url), limit)));
  }
  if (!resp) return Fail(resp.error());
  if (resp->status == 304) return Answer{{}, true, {}};
  if (resp->status != 200) return Fail(Error::Plain(fmt::format("{}: HTTP {}", http::RedactUrl(url), resp->status)));
  return Answer{std::move(body), false, std::string(resp->Header("ETag"))};
}

std::optional<PublicSource::Cached> PublicSource::GetCached(std::string_view key) const {
  if (dir_.empty()) return std::nullopt;
  std::string path = PathOf(key);
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  Cached c;
  c.bytes = std::move(*bytes);
  c.meta.SyncedAt = common::Time{};
  if (auto meta_text = ReadFile(path + ".meta.json")) {
    if (auto meta = common::FromJson<CacheMeta>(*meta_text)) {
      c.meta = std::move(*meta);
      c.has_meta = true;
    }
  }
  if (IsZeroTime(c.meta.SyncedAt)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      c.meta.SyncedAt = common::Time(std::chrono::seconds(st.st_mtim.tv_sec) +
                                     std::chrono::microseconds(st.st_mtim.tv_nsec / 1000));
    }
  }
  return c;
}

void PublicSource::Drop(std::string_view key) const {
  if (dir_.empty()) return;
  std::string path = PathOf(key);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path + ".meta.json", ec);
}

void PublicSource::Save(std::string_view key, std::string_view body, const std::string& etag, common::Time at,
                        const std::string& url) const {
  if (dir_.empty()) return;
  std::string path = PathOf(key);
  if (!MakeFolders(std::filesystem::path(path).parent_path())) return;
  if (!pkg::AtomicWriteFile(path, body)) return;
  CacheMeta meta{etag, at, url};
  (void)pkg::AtomicWriteFile(path + ".meta.json", common::ToJson(meta));
}

void PublicSource::Touch(std::string_view key, CacheMeta meta, const std::string& url) const {
  if (dir_.empty()) return;
  meta.SyncedAt = Now();
  meta.URL = url;
  (void)pkg::AtomicWriteFile(PathOf(key) + ".meta.json", common::ToJson(meta));
}

Result<std::string> PublicSource::MaybeGunzip(std::string_view key, std::string_view body, size_t max_bytes) {
  if (!key.ends_with(".gz")) return std::string(body);
  auto out = http::GzipDecompress(body, max_bytes);
  if (!out) return Fail(Error::Plain(fmt::format("{}: {}", key, out.error().Text())));
  return out;
}

Status PublicSource::ValidJson(std::string_view key, std::string_view body) const {
  auto plain = MaybeGunzip(key, body, options_.max_document_bytes);
  if (!plain) return Fail(plain.error());
  if (!nlohmann::json::accept(plain->begin(), plain->end())) return Fail(Error::Plain("not valid JSON"));
  return Ok();
}

}  // namespace nurv::offer
