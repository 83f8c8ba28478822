#include "api/discount/handlers.h"

#include <memory>
#include <string>

#include "api/util/account_target.h"
#include "api/util/route.h"
#include "base/contract/discount_api.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurv_db.h"
#include "error/nerr.h"
#include "global/entries.h"

namespace nurv::api::discount {

namespace {

struct Handler {
  std::shared_ptr<base::NurvDB> nurvDB;
};

// The caller's account whose adapter keeps discounts; 5004 when it keeps none.
Result<util::AccountTarget> DiscountAccount(const Handler& h, util::Call& c) {
  if (!h.nurvDB) return Fail(nerr::SysError(Error::Plain("the discount API has no main database")));
  auto target = util::ResolveAccount(c, *h.nurvDB);
  if (!target) return Fail(target.error());
  if (!target->provider->IsDiscountSupported()) return Fail(nerr::DiscountNotSupported());
  return target;
}

// The path's discount id, read after the account checks; 8001 when empty.
Result<std::string> DiscountId(util::Call& c) {
  std::string id = c.Param("discountId");
  if (id.empty()) return Fail(nerr::BadDiscountId());
  return id;
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the main database no route could work.
  if (!entries.NurvDb) return;
  auto h = std::make_shared<const Handler>(Handler{entries.NurvDb});
  util::Routes routes(router, util::RouteEnv::From(entries), "discount");
  constexpr std::string_view kDiscount = "/v1/nurv/prov/account/:accountId/discount";
  constexpr std::string_view kOne = "/v1/nurv/prov/account/:accountId/discount/:discountId";

  routes.GET<util::NoBody, base::ListDiscountTypesResp>("/v1/nurv/prov/discount/types", "List discount types")
      .OperationId("9000")
      .Handle([](util::Call& c, const util::NoBody&, base::ListDiscountTypesResp& resp) -> Status {
        auto provider = base::GetProvider(c.Query("accountType"));
        if (!provider) return Fail(nerr::BadProvider());
        if (!provider->IsDiscountSupported()) return Ok();
        auto types = provider->ListDiscountTypes(c.meta);
        if (!types) return Fail(types.error());
        resp.Data.DiscountTypeList.assign(types->begin(), types->end());
        return Ok();
      });

  // The body of routes 2 and 3 is bound by the frame before the handler, so
  // a malformed body answers 1000 before any account check.
  routes.PUT<base::AddDiscountReq, base::AddDiscountResp>(kDiscount, "Add discount")
      .Guarded()
      .OperationId("9001")
      .Handle([h](util::Call& c, const base::AddDiscountReq& req, base::AddDiscountResp& resp) -> Status {
        auto t = DiscountAccount(*h, c);
        if (!t) return Fail(t.error());
        auto d = t->provider->AddDiscount(c.meta, t->account, req);
        if (!d) return Fail(d.error());
        resp.Data.Discount = std::move(*d);
        return Ok();
      });

  routes.POST<base::UpdateDiscountReq, base::UpdateDiscountResp>(kDiscount, "Update discount")
      .Guarded()
      .OperationId("9002")
      .Handle([h](util::Call& c, const base::UpdateDiscountReq& req, base::UpdateDiscountResp& resp) -> Status {
        auto t = DiscountAccount(*h, c);
        if (!t) return Fail(t.error());
        auto d = t->provider->UpdateDiscount(c.meta, t->account, req);
        if (!d) return Fail(d.error());
        resp.Data.Discount = std::move(*d);
        return Ok();
      });

  routes.GET<util::NoBody, base::GetDiscountResp>(kOne, "Get discount")
      .OperationId("9003")
      .Handle([h](util::Call& c, const util::NoBody&, base::GetDiscountResp& resp) -> Status {
        auto t = DiscountAccount(*h, c);
        if (!t) return Fail(t.error());
        auto id = DiscountId(c);
        if (!id) return Fail(id.error());
        auto d = t->provider->GetDiscount(c.meta, t->account, *id);
        if (!d) return Fail(d.error());
        resp.Data.Discount = std::move(*d);
        return Ok();
      });

  routes.GET<util::NoBody, base::ListDiscountResp>(kDiscount, "List discount")
      .OperationId("9004")
      .Handle([h](util::Call& c, const util::NoBody&, base::ListDiscountResp& resp) -> Status {
        auto t = DiscountAccount(*h, c);
        if (!t) return Fail(t.error());
        auto list = t->provider->ListDiscounts(c.meta, t->account);
        if (!list) return Fail(list.error());
        resp.Data.DiscountList = std::move(*list);
        return Ok();
      });

  // Remove, enable and disable: an operation on the path's discount that
  // answers `success`.
  using Op = Status (base::Provider::*)(const base::ReqMeta&, const base::Account&, std::string_view);
  auto by_id = [h](Op op) {
    return [h, op](util::Call& c, const util::NoBody&, base::RemoveDiscountResp& resp) -> Status {
      auto t = DiscountAccount(*h, c);
      if (!t) return Fail(t.error());
      auto id = DiscountId(c);
      if (!id) return Fail(id.error());
      if (auto st = ((*t->provider).*op)(c.meta, t->account, *id); !st) return st;
      resp.Data.Success = true;
      return Ok();
    };
  };
  routes.DELETE<util::NoBody, base::RemoveDiscountResp>(kOne, "Remove discount")
      .Guarded()
      .OperationId("9005")
      .Handle(by_id(&base::Provider::RemoveDiscount));
  routes.POST<util::NoBody, base::EnableDiscountResp>(std::string(kOne) + "/enable", "Enable discount")
      .Guarded()
      .OperationId("9006")
      .Handle(by_id(&base::Provider::EnableDiscount));
  routes.POST<util::NoBody, base::DisableDiscountResp>(std::string(kOne) + "/disable", "Disable discount")
      .Guarded()
      .OperationId("9007")
      .Handle(by_id(&base::Provider::DisableDiscount));
}

}  // namespace nurv::api::discount
