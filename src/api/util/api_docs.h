// The API description, generated from the route table and the record
// declarations so that it follows every route as it is added.
//
// Routes registered through the route frame (route.h) are described by
// their registration; a route registered by hand is described next to it:
//
//   router.POST("/v1/nurv/prov/account/:accountId/bill", h);
//   util::DocumentRoute("POST", "/v1/nurv/prov/account/:accountId/bill",
//                       util::Doc<base::GetABillReq, base::GetABillResp>("Account bill", "bill"));
//
// Records are described fully: nested records as definitions of their own,
// lists (items), maps (additionalProperties), decimals (number, format
// decimal), raw JSON (any value), optionals (x-nullable), OneOf texts and
// enumerations (enum), Required members (required).
//
// BuildApiDocs walks the router's routes (described or not) and writes the
// Swagger 2.0 description (JSON and YAML) and an HTML page; PublishApiDocs
// puts them into the docs tree that the HTTP server offers.
//
// Thread safety: DocumentRoute and BuildApiDocs may be called from any
// thread.
#pragma once

#include <map>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::http {
class DocsTree;
class Router;
}  // namespace nurv::http

namespace nurv::api::util {

// A record type as the description names it.
struct TypeRef {
  std::string name;  // the unqualified type name ("GetABillResp")
  const common::RecordDesc* desc = nullptr;
};

struct RouteDoc {
  std::string summary;
  std::string tag;       // the API package
  TypeRef request;       // the JSON body; none when desc is null
  TypeRef response;      // the answer's record
  std::string produces = "application/json";
  bool token = true;     // needs a bearer token (unless its path is public)
  bool guarded = false;  // refused in demo mode
  bool query_request = false;  // the request record is read from the query
  std::string operation_id = {};  // "METHOD path" when empty
};

// The unqualified name of T.
template <class T>
std::string TypeName() {
  return std::string(common::TypeNameOf<T>());
}

template <common::Described T>
TypeRef Ref() {
  return TypeRef{TypeName<T>(), &common::DescOf<T>()};
}

template <class Req, class Resp>
RouteDoc Doc(std::string summary, std::string tag = {}) {
  return RouteDoc{std::move(summary), std::move(tag), Ref<Req>(), Ref<Resp>()};
}
// A route without a JSON body.
template <class Resp>
RouteDoc DocAnswer(std::string summary, std::string tag = {}) {
  return RouteDoc{std::move(summary), std::move(tag), {}, Ref<Resp>()};
}

void DocumentRoute(std::string_view method, std::string_view path, RouteDoc doc);
// Forgets every description (tests).
void ClearRouteDocs();
// Every description so far, keyed by (METHOD, path).
std::map<std::pair<std::string, std::string>, RouteDoc> RouteDocs();

struct ApiDocsOptions {
  std::string title = "nurv";
  std::string version;                       // info.version
  std::vector<std::string> public_prefixes;  // paths that need no token
};

struct ApiDocs {
  std::string json;  // docs/swagger.json
  std::string yaml;  // docs/swagger.yaml
  std::string html;  // docs/index.html
};

ApiDocs BuildApiDocs(const http::Router& router, const ApiDocsOptions& options);
void PublishApiDocs(http::DocsTree& tree, const ApiDocs& docs);

}  // namespace nurv::api::util
