#include "api/util/route.h"

#include <algorithm>

#include "api/util/demo_mode.h"
#include "api/util/http_context.h"
#include "base/db/nurvdb_users.h"
#include "base/db/orm/deadline.h"
#include "common/json_in.h"
#include "common/json_writer.h"
#include "common/round.h"
#include "error/nerr.h"
#include "global/entries.h"
#include "http/context.h"

namespace nurv::api::util {

struct FrameAccess {
  static auto& Params(Call& c) { return c.params_; }
};

namespace {

Error RequestTimedOut(const Error& cause) {
  return Error::Coded(1006, "Request timed out", true, std::make_shared<const Error>(cause));
}

bool IsJson(std::string_view content_type) {
  std::string t = common::AsciiLower(content_type.substr(0, content_type.find(';')));
  return t.find("json") != std::string::npos;
}

bool QueryOnly(std::string_view method) { return method == "GET" || method == "DELETE" || method == "HEAD"; }

// One form value as the JSON the field's codec reads.
Status WriteFormValue(common::JsonWriter& w, const common::TypeCodec& codec, const std::string& value) {
  std::string_view kind = codec.name;
  if (kind == "bool") {
    if (value == "true" || value == "1" || value == "on") return w.Bool(true), Ok();
    if (value == "false" || value == "0" || value == "off" || value.empty()) return w.Bool(false), Ok();
    return Fail(Error::Plain("cannot read \"" + value + "\" as bool"));
  }
  if (kind == "integer" || kind == "number" || kind == "decimal") {
    if (value.empty()) return w.Int(0), Ok();
    auto doc = common::JsonDoc::Parse(value);
    if (!doc || !doc->root().IsNumber()) return Fail(Error::Plain("cannot read \"" + value + "\" as a number"));
    w.Raw(value);
    return Ok();
  }
  w.String(value);
  return Ok();
}

// Query and form fields named like the record's members, as a JSON object.
Result<std::string> FormAsJson(const common::RecordDesc& desc, const http::HeaderList& fields) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  for (const auto& f : desc.fields) {
    if (f.Has(common::kNoJson)) continue;
    std::vector<const std::string*> values;
    for (const auto& [k, v] : fields) {
      if (k == f.json_key) values.push_back(&v);
    }
    if (values.empty()) continue;
    const common::TypeCodec* codec = f.codec;
    if (codec->shape == common::TypeCodec::Shape::kOptional) codec = &codec->element();
    w.Key(f.json_key);
    if (codec->shape == common::TypeCodec::Shape::kList) {
      w.BeginArray();
      for (const auto* v : values) {
        if (auto st = WriteFormValue(w, codec->element(), *v); !st) return Fail(st.error());
      }
      w.EndArray();
    } else if (codec->shape == common::TypeCodec::Shape::kScalar) {
      if (auto st = WriteFormValue(w, *codec, *values.front()); !st) return Fail(st.error());
    } else {
      // Records and maps come only from JSON bodies.
      w.Null();
    }
  }
  w.EndObject();
  return out;
}

}  // namespace

Status BindRequest(const http::Context& ctx, const common::RecordDesc& desc, void* record, bool json_body) {
  std::string text;
  if (json_body) {
    text = ctx.Body().empty() ? "{}" : ctx.Body();
  } else if (!QueryOnly(ctx.Method()) && IsJson(ctx.Header("Content-Type"))) {
    text = ctx.Body();
  } else {
    http::HeaderList fields = http::ParseFormFields(ctx.RawQuery());
    std::string type = common::AsciiLower(ctx.Header("Content-Type"));
    if (!QueryOnly(ctx.Method()) && type.starts_with("application/x-www-form-urlencoded")) {
      for (auto& f : http::ParseFormFields(ctx.Body())) fields.push_back(std::move(f));
    }
    auto json = FormAsJson(desc, fields);
    if (!json) return Fail(json.error());
    text = std::move(*json);
  }
  auto doc = common::JsonDoc::Parse(text);
  if (!doc) return Fail(doc.error());
  if (auto st = common::ReadRecord(doc->root(), desc, record); !st) return st;
  return common::ValidateRecord(doc->root(), desc, record);
}

void OwnAnswerResp::Describe(common::RecordBuilder<OwnAnswerResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Error, "error");
}

RouteEnv RouteEnv::From(const global::NurvEntries& entries) {
  RouteEnv env;
  env.config = entries.ConfigEntry;
  if (auto db = entries.NurvDb) {
    // The lookup keeps the database handle alive with it.
    struct Users : base::UserLookup {
      std::shared_ptr<base::NurvDB> db;
      Result<base::User> GetUserById(std::string_view id) override { return base::GetUserById(*db, id); }
    };
    auto users = std::make_shared<Users>();
    users->db = db;
    env.users = std::move(users);
  }
  return env;
}

PathParam AccountIdParam() { return PathParam{"accountId", [] { return nerr::BadAccountId(); }, false}; }
PathParam DomainIdParam() { return PathParam{"domainId", [] { return nerr::BadDomainId(); }, false}; }
PathParam ProvTypeParam() { return PathParam{"provType", [] { return nerr::BadProvider(); }, false}; }
PathParam OptionalParam(std::string name, bool trim) { return PathParam{std::move(name), nullptr, trim}; }
PathParam PlainRefusedParam(std::string name, std::string error_text) {
  return PathParam{std::move(name), [text = std::move(error_text)] { return Error::Plain(text); }, false};
}
PathParam CodedParam(std::string name, std::function<Error()> refusal, bool trim) {
  return PathParam{std::move(name), std::move(refusal), trim};
}

std::string Call::Param(std::string_view name) const {
  for (const auto& [k, v] : params_) {
    if (k == name) return v;
  }
  return std::string(http.Param(name));
}

std::string Call::Query(std::string_view name) const { return http.Query(name); }
std::string Call::Header(std::string_view name) const { return std::string(http.Header(name)); }

void RunFrame(const RouteSpec& spec, const RouteEnv& env, http::Context& ctx, Responder& r,
              const std::function<Status()>& bind, const std::function<Status(Call&)>& handle) {
  auto refuse = [&](FrameStep step, const Error& e) {
    if (spec.own_refusal) return spec.own_refusal(ctx, step, e);
    r.Observe(e);
  };
  auto refuse_binding = [&](const Error& cause) {
    refuse(FrameStep::kBind, spec.bind_refusal ? spec.bind_refusal(cause) : nerr::BadRequest(cause));
  };
  if (spec.bind_first) {
    if (auto st = bind(); !st) return refuse_binding(st.error());
  }
  Result<base::ReqMeta> meta = [&]() -> Result<base::ReqMeta> {
    if (spec.token && !env.users) return Fail(nerr::SysError(Error::Plain("the route frame has no user lookup")));
    if (!spec.token) {
      struct NoUsers : base::UserLookup {
        Result<base::User> GetUserById(std::string_view) override { return Fail(nerr::BadUser()); }
      } none;
      return base::FromHttpContext(AdaptHttpContext(ctx), false, none);
    }
    return base::FromHttpContext(AdaptHttpContext(ctx), true, *env.users);
  }();
  if (!meta) return refuse(FrameStep::kContext, meta.error());
  Call call(ctx, std::move(*meta));
  auto& params = FrameAccess::Params(call);
  for (const auto& p : spec.params) {
    std::string v(ctx.Param(p.name));
    if (p.trim) v = std::string(common::TrimAsciiSpace(v));
    if (v.empty() && p.refusal) return refuse(FrameStep::kParam, p.refusal());
    params.emplace_back(p.name, std::move(v));
  }
  if (!spec.bind_first) {
    if (auto st = bind(); !st && !spec.lenient_body) return refuse_binding(st.error());
  }
  base::StatementDeadline deadline(ctx.Deadline(), ctx.CancelFlag());
  Status st = handle(call);
  if (st) return;
  if (std::chrono::steady_clock::now() >= ctx.Deadline()) return r.Observe(RequestTimedOut(st.error()));
  r.Observe(st.error());
}

void RegisterRoute(http::Router& router, const RouteEnv& env, RouteSpec spec, http::Handler handler) {
  std::vector<http::Middleware> chain;
  if (spec.guarded) chain.push_back(DemoMode(env.config));
  for (const auto& m : spec.middleware) chain.push_back(m);
  http::RouteTraits traits;
  traits.max_body_bytes = spec.max_body;
  traits.timeout = spec.timeout;
  traits.detached = spec.answer == AnswerKind::kStream;

  RouteDoc doc;
  doc.summary = spec.summary;
  doc.operation_id = spec.operation_id;
  doc.tag = spec.tag;
  doc.request = spec.request;
  doc.response = spec.response;
  doc.token = spec.token;
  doc.guarded = spec.guarded;
  doc.query_request = QueryOnly(spec.method);
  switch (spec.answer) {
    case AnswerKind::kFile:
      doc.produces = "application/octet-stream";
      break;
    case AnswerKind::kStream:
      doc.produces = "text/event-stream";
      break;
    default:
      break;
  }
  DocumentRoute(spec.method, spec.path, std::move(doc));
  router.Handle(spec.method, spec.path, std::move(chain), std::move(handler), traits);
}

}  // namespace nurv::api::util
