// JSON body binding: the request body decoded into a record declared with
// the record description of common/record.h. A body that is empty, is no
// JSON, or does not fit the record is BadRequest (code 1000) with the
// decoding error as its cause; nothing is bound then.
//
//   auto req = http::BindJson<ListABillReq>(ctx);
//   if (!req) return responder.Observe(req.error());
#pragma once

#include "common/record.h"
#include "error/nerr.h"
#include "http/context.h"

namespace nurv::http {

template <class T>
Result<T> BindJson(const Context& ctx) {
  auto v = common::FromJson<T>(ctx.Body());
  if (!v) return Fail(nerr::BadRequest(v.error()));
  return v;
}

// Binds into an existing value, keeping its fields that the body leaves out.
// On failure `out` is unchanged.
template <class T>
Status BindJsonInto(const Context& ctx, T& out) {
  auto doc = common::JsonDoc::Parse(ctx.Body());
  if (!doc) return Fail(nerr::BadRequest(doc.error()));
  T copy = out;
  if (auto st = common::ReadJson(doc->root(), copy); !st) return Fail(nerr::BadRequest(st.error()));
  out = std::move(copy);
  return Ok();
}

}  // namespace nurv::http
