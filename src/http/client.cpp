#include "http/client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <vector>

#include "http/context_impl.h"
#include "http/outbound_guard.h"

namespace nurv::http {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{90'000};
constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
constexpr size_t kIdleHandles = 16;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const ClientRequest* req;
  ClientResponse* resp;
  size_t received = 0;
  bool too_large = false;
  bool stopped = false;
};

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  t->received += len;
  if (t->received > t->req->max_response_bytes) {
    t->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  if (t->req->on_body) {
    if (!t->req->on_body(std::string_view(data, len))) {
      t->stopped = true;
      return 0;
    }
  } else {
    t->resp->body.append(data, len);
  }
  return len;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer (after 100 Continue or a redirect): its headers replace
    // the earlier ones.
    t->resp->headers.clear();
    size_t sp = line.find(' ');
    t->resp->status_text = sp == std::string_view::npos ? std::string() : std::string(line.substr(sp + 1));
    return len;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  t->resp->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return len;
}

}  // namespace

std::string_view ClientResponse::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (HeaderNameEquals(k, name)) return v;
  }
  return {};
}

std::string RedactUrl(std::string_view url) {
  size_t cut = url.find_first_of("?#");
  std::string_view base = url.substr(0, cut);
  size_t scheme = base.find("://");
  size_t host_start = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t host_end = base.find('/', host_start);
  std::string_view authority = base.substr(host_start, host_end == std::string_view::npos ? std::string_view::npos
                                                                                          : host_end - host_start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(base);
  std::string out(base.substr(0, host_start));
  out += authority.substr(at + 1);
  if (host_end != std::string_view::npos) out += base.substr(host_end);
  return out;
}

struct Client::Pool {
  std::mutex mu;
  std::vector<CURL*> idle;
  ~Pool() {
    for (auto* h : idle) curl_easy_cleanup(h);
  }
  CURL* Take() {
    {
      std::lock_guard lock(mu);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        curl_easy_reset(h);  // keeps the handle's open connections
        return h;
      }
    }
    return curl_easy_init();
  }
  void Give(CURL* h) {
    std::lock_guard lock(mu);
    if (idle.size() < kIdleHandles) {
      idle.push_back(h);
    } else {
      curl_easy_cleanup(h);
    }
  }
};

Client::Client(ClientOptions options) : options_(std::move(options)), pool_(std::make_unique<Pool>()) { GlobalInit(); }

Client::~Client() = default;

Result<ClientResponse> Client::Get(std::string url, HeaderList headers) const {
  ClientRequest req;
  req.url = std::move(url);
  req.headers = std::move(headers);
  return Do(req);
}

Result<ClientResponse> Client::Post(std::string url, std::string body, std::string_view content_type,
                                    HeaderList headers) const {
  ClientRequest req;
  req.method = "POST";
  req.url = std::move(url);
  req.body = std::move(body);
  req.headers = std::move(headers);
  if (!content_type.empty()) req.headers.emplace_back("Content-Type", std::string(content_type));
  return Do(req);
}

Result<ClientResponse> Client::Do(const ClientRequest& req) const {
  auto fail = [&](std::string_view why) {
    return Fail(Error::Plain(fmt::format("http client: {} {}: {}", req.method, RedactUrl(req.url), why)));
  };
  if (req.method.empty() || req.method.find_first_of(" \r\n") != std::string::npos) return fail("bad method");
  CURL* h = pool_->Take();
  if (!h) return fail("cannot create a handle");

  ClientResponse resp;
  Transfer t{&req, &resp};
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  bool has_content_type = false;
  for (const auto& [k, v] : req.headers) {
    if (k.find_first_of(":\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
      curl_slist_free_all(headers);
      pool_->Give(h);
      return fail(fmt::format("header {:?} holds a line break or colon", k));
    }
    if (HeaderNameEquals(k, "Content-Type")) has_content_type = true;
    std::string line = v.empty() ? k + ";" : k + ": " + v;  // "Name;" sends an empty value
    headers = curl_slist_append(headers, line.c_str());
  }
  headers = curl_slist_append(headers, "Expect:");
  if (!has_content_type) headers = curl_slist_append(headers, "Content-Type:");
  std::optional<GuardedConnect> guard;
  if (options_.guarded) {
    guard.emplace(ProcessOutboundGuard());
    guard->Install(h);
  }
  const bool follow = req.follow_redirects && !options_.guarded;

  auto timeout = req.timeout.count() > 0 ? req.timeout : kDefaultTimeout;
  auto connect = req.connect_timeout.count() > 0 ? req.connect_timeout : kDefaultConnectTimeout;
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(req.max_redirects));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  if (req.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET" || !req.body.empty()) {
    if (!req.body.empty() || req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    }
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  pool_->Give(h);

  if (guard && guard->refused()) return fail(guard->RefusalText());
  if (t.too_large) return fail(fmt::format("answer larger than {} bytes", req.max_response_bytes));
  if (t.stopped) return fail("stopped by the body reader");
  if (rc != CURLE_OK) {
    std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    return fail(fmt::format("{} ({})", curl_easy_strerror(rc), why));
  }
  resp.status = static_cast<int>(status);
  return resp;
}

}  // namespace nurv::http
