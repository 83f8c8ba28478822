// Client: a small, safe HTTP client on libcurl, for cloud APIs, webhooks and
// other outbound calls.
//
//   http::Client client;
//   http::ClientRequest req;
//   req.method = "POST";
//   req.url = "https://api.example.com/v1/x";
//   req.headers = {{"Content-Type", "application/json"}};
//   req.body = json;
//   auto resp = client.Do(req);
//   if (!resp) return Fail(resp.error());       // transport failure
//   if (resp->status != 200) ...                 // an answer is never an error
//
// Always: a total time limit and a connect time limit (a zero or negative
// limit means the default), TLS peer and host verification against the
// system's certificate store, only http and https (also after redirects),
// redirects followed only when asked, a bound on the size of the answer, no
// "Expect: 100-continue" delay. Retries are the caller's.
//
// A body goes out as it is: without a "Content-Type" header of the caller's,
// none is sent (libcurl would otherwise label it as a form).
//
// A guarded client (ClientOptions::guarded) opens connections only to
// addresses the process's OutboundGuard permits and never follows redirects:
// for hosts that come from users.
//
// Errors are plain errors whose text names the method, the URL without its
// query and user info (signatures and keys travel there), and curl's reason.
//
// Thread safety: Do may be called from any number of threads at once; idle
// handles (and their open connections) are reused.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"
#include "http/context.h"

namespace nurv::http {

struct ClientRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::string body;
  std::chrono::milliseconds timeout{90'000};
  std::chrono::milliseconds connect_timeout{10'000};
  bool follow_redirects = false;
  int max_redirects = 5;
  size_t max_response_bytes = 256 * 1024 * 1024;
  // When set, the body is handed over piece by piece as it arrives instead
  // of being kept in the response; returning false stops the transfer (an
  // error).
  std::function<bool(std::string_view)> on_body;
};

struct ClientResponse {
  int status = 0;
  // The status line less the protocol: "404 Not Found" (code alone when the
  // server gave no reason).
  std::string status_text;
  HeaderList headers;  // of the final answer, in order
  std::string body;
  // First value of a header, case-insensitive; empty when absent.
  std::string_view Header(std::string_view name) const;
};

struct ClientOptions {
  std::string user_agent = "nurv";
  // Extra CA bundle (PEM) to trust instead of the system store; empty: system.
  std::string ca_file;
  // Check every address connected against ProcessOutboundGuard(); redirects
  // are then never followed.
  bool guarded = false;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Result<ClientResponse> Do(const ClientRequest& req) const;
  Result<ClientResponse> Get(std::string url, HeaderList headers = {}) const;
  Result<ClientResponse> Post(std::string url, std::string body, std::string_view content_type,
                              HeaderList headers = {}) const;

 private:
  struct Pool;
  ClientOptions options_;
  std::unique_ptr<Pool> pool_;
};

// The URL as it may be logged: without user info, query and fragment.
std::string RedactUrl(std::string_view url);

}  // namespace nurv::http
