// Fetching of public source documents by the dumpers.
#pragma once

#include <string>

#include "error/error.h"
#include "http/context.h"

namespace nurv::http {
class Client;
}

namespace nurv::offer::provider {

// One GET with the dumpers' time limit and a bounded answer; any status but
// 200 is the error "<url>: HTTP <status>".
Result<std::string> FetchDocument(const http::Client& client, const std::string& url,
                                  http::HeaderList headers = {});

// The client the dumpers share.
const http::Client& SharedClient();

// The error of a dump that needs a signed cloud client not built yet.
Error NeedsCloudClient(std::string_view what);

}  // namespace nurv::offer::provider
