#include "api/util/api_docs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <variant>

#include "common/json_writer.h"
#include "common/round.h"
#include "http/docs_tree.h"
#include "http/router.h"

namespace nurv::api::util {

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::pair<std::string, std::string>, RouteDoc> docs;  // (METHOD, path)
};

Registry& registry() {
  static Registry* r = new Registry();  // filled while routes are registered, read until exit
  return *r;
}

// A small document tree, written once as JSON and once as YAML.
struct Value;
using Object = std::vector<std::pair<std::string, Value>>;
using Array = std::vector<Value>;
struct Value {
  std::variant<std::string, bool, int64_t, std::shared_ptr<Object>, std::shared_ptr<Array>> v;
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(bool b) : v(b) {}
  Value(int64_t i) : v(i) {}
  Value(Object o) : v(std::make_shared<Object>(std::move(o))) {}
  Value(Array a) : v(std::make_shared<Array>(std::move(a))) {}
};

void WriteJsonValue(common::JsonWriter& w, const Value& value) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::string>) {
          w.String(x);
        } else if constexpr (std::is_same_v<X, bool>) {
          w.Bool(x);
        } else if constexpr (std::is_same_v<X, int64_t>) {
          w.Int(x);
        } else if constexpr (std::is_same_v<X, std::shared_ptr<Object>>) {
          w.BeginObject();
          for (const auto& [k, v] : *x) {
            w.Key(k);
            WriteJsonValue(w, v);
          }
          w.EndObject();
        } else {
          w.BeginArray();
          for (const auto& v : *x) WriteJsonValue(w, v);
          w.EndArray();
        }
      },
      value.v);
}

// A YAML scalar in double quotes: JSON's string escapes are YAML's too.
std::string YamlString(std::string_view s) {
  std::string out;
  common::JsonWriter w(out);
  w.String(s);
  return out;
}

void WriteYamlValue(std::string& out, const Value& value, int indent);

bool IsEmptyCollection(const Value& value) {
  if (auto o = std::get_if<std::shared_ptr<Object>>(&value.v)) return (*o)->empty();
  if (auto a = std::get_if<std::shared_ptr<Array>>(&value.v)) return (*a)->empty();
  return false;
}

bool IsCollection(const Value& value) {
  return std::holds_alternative<std::shared_ptr<Object>>(value.v) ||
         std::holds_alternative<std::shared_ptr<Array>>(value.v);
}

void WriteYamlScalar(std::string& out, const Value& value) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::string>) {
          out += YamlString(x);
        } else if constexpr (std::is_same_v<X, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<X, int64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<X, std::shared_ptr<Object>>) {
          out += "{}";
        } else {
          out += "[]";
        }
      },
      value.v);
}

void WriteYamlValue(std::string& out, const Value& value, int indent) {
  std::string pad(static_cast<size_t>(indent), ' ');
  if (auto o = std::get_if<std::shared_ptr<Object>>(&value.v); o && !(*o)->empty()) {
    for (const auto& [k, v] : **o) {
      out += pad + YamlString(k) + ":";
      if (IsCollection(v) && !IsEmptyCollection(v)) {
        out += "\n";
        WriteYamlValue(out, v, indent + 2);
      } else {
        out += " ";
        WriteYamlScalar(out, v);
        out += "\n";
      }
    }
    return;
  }
  if (auto a = std::get_if<std::shared_ptr<Array>>(&value.v); a && !(*a)->empty()) {
    for (const auto& v : **a) {
      if (IsCollection(v) && !IsEmptyCollection(v)) {
        // The first line of the item follows the dash.
        std::string item;
        WriteYamlValue(item, v, indent + 2);
        out += pad + "- " + item.substr(static_cast<size_t>(indent) + 2);
      } else {
        out += pad + "- ";
        WriteYamlScalar(out, v);
        out += "\n";
      }
    }
    return;
  }
  out += pad;
  WriteYamlScalar(out, value);
  out += "\n";
}

// Record definitions met while describing, by name; described once each.
struct Definitions {
  std::map<std::string, const common::RecordDesc*> pending;
  std::map<std::string, Value> done;
};

Object RecordSchema(const common::RecordDesc& d, Definitions& defs);

Value CodecSchema(const common::TypeCodec& c, Definitions& defs) {
  using S = common::TypeCodec::Shape;
  switch (c.shape) {
    case S::kOptional: {
      Value inner = CodecSchema(c.element(), defs);
      if (auto o = std::get_if<std::shared_ptr<Object>>(&inner.v)) {
        Object copy = **o;
        copy.emplace_back("x-nullable", true);
        return copy;
      }
      return inner;
    }
    case S::kList:
      return Object{{"type", "array"}, {"items", CodecSchema(c.element(), defs)}};
    case S::kMap:
      return Object{{"type", "object"}, {"additionalProperties", CodecSchema(c.element(), defs)}};
    case S::kRecord: {
      std::string name = c.record().type_name;
      if (!defs.done.count(name)) defs.pending.emplace(name, &c.record());
      return Object{{"$ref", "#/definitions/" + name}};
    }
    case S::kScalar:
      break;
  }
  std::string_view kind = c.name;
  if (c.enum_values) {
    Array values;
    for (auto v : c.enum_values()) values.emplace_back(std::string(v));
    return Object{{"type", "string"}, {"enum", std::move(values)}};
  }
  if (kind == "bool") return Object{{"type", "boolean"}};
  if (kind == "integer") return Object{{"type", "integer"}, {"format", "int64"}};
  if (kind == "number") return Object{{"type", "number"}, {"format", "double"}};
  // Exact decimals are written as JSON numbers in their canonical text.
  if (kind == "decimal") return Object{{"type", "number"}, {"format", "decimal"}};
  if (kind == "string") return Object{{"type", "string"}};
  if (kind == "time") return Object{{"type", "string"}, {"format", "date-time"}};
  if (kind == "json") return Object{{"description", "any JSON value"}};
  if (kind == "error") {
    return Object{{"type", "object"}, {"properties", Object{{"message", Object{{"type", "string"}}}}}};
  }
  return Object{{"type", "object"}};
}

Value FieldSchema(const common::FieldDesc& f, Definitions& defs) {
  if (f.Has(common::kStringForm)) return Object{{"type", "string"}};
  Value v = CodecSchema(*f.codec, defs);
  if (!f.one_of.empty()) {
    if (auto o = std::get_if<std::shared_ptr<Object>>(&v.v)) {
      Array values;
      for (const auto& a : f.one_of) values.emplace_back(a);
      Object copy = **o;
      copy.emplace_back("enum", std::move(values));
      return copy;
    }
  }
  return v;
}

Object RecordSchema(const common::RecordDesc& d, Definitions& defs) {
  Object props;
  Array required;
  for (const auto& f : d.fields) {
    if (f.Has(common::kNoJson)) continue;
    props.emplace_back(f.json_key, FieldSchema(f, defs));
    if (f.Has(common::kRequired)) required.emplace_back(f.json_key);
  }
  Object out{{"type", "object"}, {"properties", std::move(props)}};
  if (!required.empty()) out.emplace_back("required", std::move(required));
  return out;
}

// Describes every pending record, and the records they name in turn.
void DescribePending(Definitions& defs) {
  while (!defs.pending.empty()) {
    auto [name, desc] = *defs.pending.begin();
    defs.pending.erase(defs.pending.begin());
    if (defs.done.count(name)) continue;
    defs.done.emplace(name, Object{});  // guards recursive records
    defs.done.at(name) = RecordSchema(*desc, defs);
  }
}

// The fields of a record read from the query, as query parameters.
Array QueryParameters(const common::RecordDesc& d, Definitions& defs) {
  Array out;
  for (const auto& f : d.fields) {
    if (f.Has(common::kNoJson)) continue;
    Object p{{"name", f.json_key}, {"in", "query"}, {"required", f.Has(common::kRequired)}};
    Value schema = FieldSchema(f, defs);
    if (auto o = std::get_if<std::shared_ptr<Object>>(&schema.v)) {
      for (const auto& [k, v] : **o) {
        if (k == "type" || k == "format" || k == "enum" || k == "items") p.emplace_back(k, v);
      }
    }
    if (p.size() == 3) p.emplace_back("type", "string");
    out.push_back(std::move(p));
  }
  return out;
}

// ":accountId" and "*path" segments become "{accountId}" and "{path}".
std::pair<std::string, std::vector<std::string>> SwaggerPath(std::string_view path) {
  std::string out;
  std::vector<std::string> params;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i + 1);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(i, end - i);  // with its leading '/'
    if (seg.size() > 1 && (seg[1] == ':' || seg[1] == '*')) {
      std::string name(seg.substr(2));
      params.push_back(name);
      out += "/{" + name + "}";
    } else {
      out += seg;
    }
    i = end;
  }
  return {out.empty() ? "/" : out, params};
}

bool IsPublic(std::string_view path, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes) {
    if (path.starts_with(p)) return true;
  }
  return false;
}

int MethodRank(std::string_view m) {
  static constexpr std::string_view kOrder[] = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
  for (size_t i = 0; i < std::size(kOrder); ++i) {
    if (kOrder[i] == m) return static_cast<int>(i);
  }
  return static_cast<int>(std::size(kOrder));
}

struct Operation {
  std::string method;
  std::string route;  // as registered
  const RouteDoc* doc = nullptr;
};

}  // namespace

void DocumentRoute(std::string_view method, std::string_view path, RouteDoc doc) {
  std::lock_guard lock(registry().mu);
  registry().docs[{std::string(method), std::string(path)}] = std::move(doc);
}

void ClearRouteDocs() {
  std::lock_guard lock(registry().mu);
  registry().docs.clear();
}

std::map<std::pair<std::string, std::string>, RouteDoc> RouteDocs() {
  std::lock_guard lock(registry().mu);
  return registry().docs;
}

ApiDocs BuildApiDocs(const http::Router& router, const ApiDocsOptions& options) {
  std::map<std::pair<std::string, std::string>, RouteDoc> docs;
  {
    std::lock_guard lock(registry().mu);
    docs = registry().docs;
  }
  // Paths in order, their methods in the usual order.
  std::map<std::string, std::vector<Operation>> by_path;
  for (const auto& r : router.Routes()) {
    auto it = docs.find({r.method, r.path});
    by_path[r.path].push_back(Operation{r.method, r.path, it == docs.end() ? nullptr : &it->second});
  }
  for (auto& [path, ops] : by_path) {
    std::stable_sort(ops.begin(), ops.end(),
                     [](const Operation& a, const Operation& b) { return MethodRank(a.method) < MethodRank(b.method); });
  }

  Definitions definitions;
  Object paths;
  std::string rows;
  for (const auto& [route, ops] : by_path) {
    auto [swagger_path, params] = SwaggerPath(route);
    Object methods;
    for (const auto& op : ops) {
      Object o;
      if (op.doc && !op.doc->tag.empty()) o.emplace_back("tags", Array{op.doc->tag});
      o.emplace_back("summary", op.doc ? op.doc->summary : std::string());
      o.emplace_back("operationId", op.doc && !op.doc->operation_id.empty() ? op.doc->operation_id
                                                                             : op.method + " " + route);
      o.emplace_back("produces", Array{op.doc ? op.doc->produces : std::string("application/json")});
      if (op.doc && op.doc->guarded) o.emplace_back("description", "Refused with HTTP 403 in demo mode.");
      Array parameters;
      for (const auto& p : params) {
        parameters.push_back(Object{{"name", p}, {"in", "path"}, {"required", true}, {"type", "string"}});
      }
      if (op.doc && op.doc->request.desc && op.doc->query_request) {
        for (auto& p : QueryParameters(*op.doc->request.desc, definitions)) parameters.push_back(std::move(p));
      } else if (op.doc && op.doc->request.desc) {
        definitions.pending.emplace(op.doc->request.name, op.doc->request.desc);
        parameters.push_back(Object{{"name", "body"},
                                    {"in", "body"},
                                    {"required", true},
                                    {"schema", Object{{"$ref", "#/definitions/" + op.doc->request.name}}}});
        o.emplace_back("consumes", Array{"application/json"});
      }
      if (!parameters.empty()) o.emplace_back("parameters", std::move(parameters));
      Object ok{{"description", "OK"}};
      if (op.doc && op.doc->response.desc) {
        definitions.pending.emplace(op.doc->response.name, op.doc->response.desc);
        ok.emplace_back("schema", Object{{"$ref", "#/definitions/" + op.doc->response.name}});
      }
      o.emplace_back("responses", Object{{"200", std::move(ok)}});
      bool is_public = IsPublic(route, options.public_prefixes) || (op.doc && !op.doc->token);
      if (!is_public) o.emplace_back("security", Array{Object{{"Bearer", Array{}}}});
      methods.emplace_back(common::AsciiLower(op.method), std::move(o));

      rows += fmt::format("<tr><td>{}</td><td><code>{}</code></td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                          common::EscapeHtml(op.method), common::EscapeHtml(route), common::EscapeHtml(op.doc ? op.doc->summary : ""),
                          is_public ? "public" : "token",
                          common::EscapeHtml(op.doc && op.doc->request.desc ? op.doc->request.name : ""),
                          common::EscapeHtml(op.doc && op.doc->response.desc ? op.doc->response.name : ""));
    }
    paths.emplace_back(swagger_path, std::move(methods));
  }
  DescribePending(definitions);
  Object defs;
  for (auto& [name, schema] : definitions.done) defs.emplace_back(name, std::move(schema));

  Object root{
      {"swagger", "2.0"},
      {"info", Object{{"title", options.title}, {"version", options.version.empty() ? "local" : options.version}}},
      {"basePath", "/"},
      {"securityDefinitions",
       Object{{"Bearer", Object{{"type", "apiKey"}, {"name", "Authorization"}, {"in", "header"}}}}},
      {"paths", std::move(paths)},
      {"definitions", std::move(defs)},
  };
  ApiDocs out;
  const Value tree(std::move(root));
  common::JsonWriter w(out.json);
  WriteJsonValue(w, tree);
  WriteYamlValue(out.yaml, tree, 0);
  out.html = fmt::format(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{0} API</title></head><body>\n"
      "<h1>{0} API {1}</h1>\n<p>Descriptions: <a href=\"../sw/swagger.json\">swagger.json</a>, "
      "<a href=\"../sw/swagger.yaml\">swagger.yaml</a>. Every answer is the envelope "
      "<code>{{\"code\", \"data\", \"error\"}}</code> with HTTP 200; routes marked token need "
      "<code>Authorization: Bearer &lt;access token&gt;</code>.</p>\n"
      "<table border=\"1\" cellpadding=\"4\">\n<tr><th>Method</th><th>Path</th><th>Summary</th><th>Access</th>"
      "<th>Request</th><th>Response</th></tr>\n{2}</table>\n</body></html>\n",
      common::EscapeHtml(options.title), common::EscapeHtml(options.version.empty() ? "local" : options.version), rows);
  return out;
}

void PublishApiDocs(http::DocsTree& tree, const ApiDocs& docs) {
  tree.Put("docs/swagger.json", docs.json, "application/json");
  tree.Put("docs/swagger.yaml", docs.yaml, "application/yaml");
  tree.Put("docs/index.html", docs.html, "text/html; charset=utf-8");
}

}  // namespace nurv::api::util
