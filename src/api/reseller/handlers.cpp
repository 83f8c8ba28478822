#include "api/reseller/handlers.h"

#include <memory>
#include <string>

#include "api/util/account_target.h"
#include "api/util/route.h"
#include "base/contract/discount_api.h"
#include "base/contract/provider.h"
#include "base/contract/provider_optional.h"
#include "base/db/nurv_db.h"
#include "error/nerr.h"
#include "global/entries.h"

namespace nurv::api::reseller {

namespace {

struct Handler {
  std::shared_ptr<base::NurvDB> nurvDB;
};

// The caller's account and its adapter seen as a reseller manager; the
// adapter stays held while the manager is used.
struct Target {
  base::Account account;
  std::shared_ptr<base::Provider> provider;
  base::ResellerManager* manager = nullptr;
};

// 3000, 3003/1003, 2006, then 1006 "reseller not supported for this
// provider" without the ability.
Result<Target> resolveReseller(const Handler& h, util::Call& c) {
  if (!h.nurvDB) return Fail(nerr::SysError(Error::Plain("the reseller API has no main database")));
  auto t = util::ResolveAccount(c, *h.nurvDB);
  if (!t) return Fail(t.error());
  auto manager = base::Resellers(*t->provider);
  if (!manager) return Fail(manager.error());
  return Target{std::move(t->account), std::move(t->provider), *manager};
}

// The path's entry id, read after resolveReseller.
Result<std::string> ResellerId(util::Call& c) {
  std::string id = c.Param("resellerId");
  if (id.empty()) return Fail(nerr::New("invalid resellerId"));
  return id;
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the main database no route could work.
  if (!entries.NurvDb) return;
  auto h = std::make_shared<const Handler>(Handler{entries.NurvDb});
  util::Routes routes(router, util::RouteEnv::From(entries), "reseller");
  constexpr std::string_view kReseller = "/v1/nurv/prov/account/:accountId/reseller";
  constexpr std::string_view kOne = "/v1/nurv/prov/account/:accountId/reseller/:resellerId";

  // The frame binds the body before the handler runs, so a malformed body
  // answers 1000 before any account check.
  routes.PUT<base::AddResellerReq, base::AddResellerResp>(kReseller, "Add reseller")
      .Guarded()
      .Handle([h](util::Call& c, const base::AddResellerReq& req, base::AddResellerResp& resp) -> Status {
        auto t = resolveReseller(*h, c);
        if (!t) return Fail(t.error());
        auto r = t->manager->AddReseller(c.meta, t->account, req);
        if (!r) return Fail(r.error());
        resp.Data.Reseller = std::move(*r);
        return Ok();
      });

  routes.POST<base::UpdateResellerReq, base::UpdateResellerResp>(kReseller, "Update reseller")
      .Guarded()
      .Handle([h](util::Call& c, const base::UpdateResellerReq& req, base::UpdateResellerResp& resp) -> Status {
        auto t = resolveReseller(*h, c);
        if (!t) return Fail(t.error());
        auto r = t->manager->UpdateReseller(c.meta, t->account, req);
        if (!r) return Fail(r.error());
        resp.Data.Reseller = std::move(*r);
        return Ok();
      });

  routes.GET<util::NoBody, base::GetResellerResp>(kOne, "Get reseller")
      .Handle([h](util::Call& c, const util::NoBody&, base::GetResellerResp& resp) -> Status {
        auto t = resolveReseller(*h, c);
        if (!t) return Fail(t.error());
        auto id = ResellerId(c);
        if (!id) return Fail(id.error());
        auto r = t->manager->GetReseller(c.meta, t->account, *id);
        if (!r) return Fail(r.error());
        resp.Data.Reseller = std::move(*r);
        return Ok();
      });

  routes.GET<util::NoBody, base::ListResellerResp>(kReseller, "List reseller")
      .Handle([h](util::Call& c, const util::NoBody&, base::ListResellerResp& resp) -> Status {
        auto t = resolveReseller(*h, c);
        if (!t) return Fail(t.error());
        auto list = t->manager->ListResellers(c.meta, t->account);
        if (!list) return Fail(list.error());
        resp.Data.ResellerList = std::move(*list);
        return Ok();
      });

  // Remove, enable and disable: an operation on the path's entry that
  // answers `success`.
  using Op = Status (base::ResellerManager::*)(const base::ReqMeta&, const base::Account&, std::string_view);
  auto by_id = [h](Op op) {
    return [h, op](util::Call& c, const util::NoBody&, base::RemoveResellerResp& resp) -> Status {
      auto t = resolveReseller(*h, c);
      if (!t) return Fail(t.error());
      auto id = ResellerId(c);
      if (!id) return Fail(id.error());
      if (auto st = (t->manager->*op)(c.meta, t->account, *id); !st) return st;
      resp.Data.Success = true;
      return Ok();
    };
  };
  routes.DELETE<util::NoBody, base::RemoveResellerResp>(kOne, "Remove reseller")
      .Guarded()
      .Handle(by_id(&base::ResellerManager::RemoveReseller));
  routes.POST<util::NoBody, base::EnableResellerResp>(std::string(kOne) + "/enable", "Enable reseller")
      .Guarded()
      .Handle(by_id(&base::ResellerManager::EnableReseller));
  routes.POST<util::NoBody, base::DisableResellerResp>(std::string(kOne) + "/disable", "Disable reseller")
      .Guarded()
      .Handle(by_id(&base::ResellerManager::DisableReseller));
}

}  // namespace nurv::api::reseller
