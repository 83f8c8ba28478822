#include "offer/provider/fetch.h"

#include <fmt/format.h>

#include "error/nerr.h"
#include "http/client.h"
#include "offer/provider/dumper.h"

namespace nurv::offer::provider {

Result<std::string> FetchDocument(const http::Client& client, const std::string& url, http::HeaderList headers) {
  http::ClientRequest req;
  req.url = url;
  req.headers = std::move(headers);
  req.timeout = std::chrono::seconds(kDumpRequestTimeoutSeconds);
  req.max_response_bytes = 64 * 1024 * 1024;
  auto resp = client.Do(req);
  if (!resp) return Fail(resp.error());
  if (resp->status != 200) return Fail(Error::Plain(fmt::format("{}: HTTP {}", url, resp->status)));
  return std::move(resp->body);
}

const http::Client& SharedClient() {
  static const http::Client client;
  return client;
}

Error NeedsCloudClient(std::string_view what) {
  return nerr::New(fmt::format("{} needs the signed cloud client, which is not built yet", what));
}

}  // namespace nurv::offer::provider
