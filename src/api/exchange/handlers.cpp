#include "api/exchange/handlers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/util/route.h"
#include "base/contract/exchange_api.h"
#include "base/contract/request_checks.h"
#include "base/core/claims.h"
#include "base/core/user.h"
#include "base/db/nurvdb_users.h"
#include "base/model/exchange.h"
#include "common/zoned_time.h"
#include "error/nerr.h"
#include "global/entries.h"
#include "offer/offer_entry.h"

namespace nurv::api::exchange {

namespace {

struct Handler {
  std::shared_ptr<offer::OfferEntry> offerEntry;
  std::shared_ptr<base::NurvDB> nurvDB;
};

// The set builder applies an override to the entry of its date's month, so
// a date must read as a day or a month: an unreadable one would have no
// month and land on the newest entry.
bool IsDayOrMonth(std::string_view date) {
  constexpr std::array kLayouts = {common::TimeLayout::kDay, common::TimeLayout::kDayLoose, common::TimeLayout::kMonth,
                                   common::TimeLayout::kMonthLoose};
  return std::any_of(kLayouts.begin(), kLayouts.end(),
                     [&](common::TimeLayout l) { return common::TryParseTimeLayout(l, date).has_value(); });
}

Status getExchangeSet(const Handler& h, util::Call& c, base::ListExchangeResp& resp) {
  if (!h.offerEntry) return Fail(nerr::SysError(Error::Plain("the exchange API has no reference data")));
  const base::pex::ExchangeSet reference = h.offerEntry->GetExchangeSet();
  if (reference.ByDate.empty()) return Fail(nerr::SysError(Error::Plain("the reference exchange rates hold no date")));
  std::vector<base::ExchangeOverride> overrides;
  if (c.meta.User) {
    auto stored = c.meta.User->CurrencyOverrides<base::ExchangeOverride>();
    if (!stored) return Fail(nerr::SysError(stored.error()));
    overrides = std::move(*stored);
  }
  auto set = base::ToExchangeRatePub(&reference, overrides, common::ZonedTime::Now());
  if (!set) return Fail(set.error());
  resp.Data.DataPlane.ExchangeSet = std::move(*set);
  resp.Finish();
  return Ok();
}

Status listSupportedCurrencies(const Handler& h, base::ListCurrenciesResp& resp) {
  if (!h.offerEntry) return Fail(nerr::SysError(Error::Plain("the exchange API has no reference data")));
  const base::pex::ExchangeSet reference = h.offerEntry->GetExchangeSet();
  if (reference.ByDate.empty()) return Ok();
  auto& codes = resp.Data.DataPlane.Currencies;
  for (const auto& r : reference.ByDate.front().RateList) codes.push_back(r.CurrencyCode);
  std::sort(codes.begin(), codes.end());
  return Ok();
}

Status overrideExchange(const Handler& h, util::Call& c, const base::OverrideExchangeReq& req) {
  if (req.Date.empty() || req.RateList.empty()) return Ok();
  if (!IsDayOrMonth(req.Date)) {
    return Fail(nerr::BadRequest(
        Error::Plain(fmt::format("invalid date \"{}\": should be YYYY-MM-DD or YYYY-MM", req.Date))));
  }
  base::ExchangeOverride entry;
  entry.Date = req.Date;
  for (const auto& r : req.RateList) entry.RateList.push_back(base::ExchangeOverrideRate{r.CurrencyCode, r.RateValue});
  if (auto st = base::ValidateExchangeOverrides(std::span(&entry, 1)); !st) return st;
  if (!h.nurvDB) return Fail(nerr::SysError(Error::Plain("the exchange API has no main database")));
  const std::string user_id = c.meta.Claim ? c.meta.Claim->UserId : std::string();
  // Only the overrides are written, read and written under the row's lock:
  // concurrent overrides and other changes of the user all survive.
  return base::UpdateUserCurrencyOverride(*h.nurvDB, user_id, [&](std::vector<base::ExchangeOverride>& list) -> Status {
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.Date == entry.Date; });
    if (same != list.end()) {
      same->RateList = entry.RateList;
    } else {
      list.push_back(entry);
    }
    return Ok();
  });
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the main database no route could work.
  if (!entries.NurvDb) return;
  auto h = std::make_shared<const Handler>(Handler{entries.OfferEntry, entries.NurvDb});
  util::Routes routes(router, util::RouteEnv::From(entries), "exchange");

  routes.GET<util::NoBody, base::ListExchangeResp>("/v1/nurv/exchange", "List exchange rates")
      .OperationId("ListExchangeRates")
      .Handle([h](util::Call& c, const util::NoBody&, base::ListExchangeResp& resp) -> Status {
        return getExchangeSet(*h, c, resp);
      });

  routes.POST<base::OverrideExchangeReq, base::OverrideExchangeResp>("/v1/nurv/exchange/override",
                                                                     "Override exchange rates")
      .Guarded()
      .OperationId("OverrideExchangeRates")
      .Handle([h](util::Call& c, const base::OverrideExchangeReq& req, base::OverrideExchangeResp&) -> Status {
        return overrideExchange(*h, c, req);
      });

  // Guarded as the other writes are, though the guard lets every GET through.
  routes.GET<util::NoBody, base::ListCurrenciesResp>("/v1/nurv/exchange/currencies", "List Supported Currencies")
      .Guarded()
      .OperationId("ListSupportedCurrencies")
      .Handle([h](util::Call&, const util::NoBody&, base::ListCurrenciesResp& resp) -> Status {
        return listSupportedCurrencies(*h, resp);
      });
}

}  // namespace nurv::api::exchange
