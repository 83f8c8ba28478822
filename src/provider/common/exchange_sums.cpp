#include "provider/common/exchange_sums.h"

#include "base/core/user.h"
#include "offer/offer_entry.h"

namespace nurv::provider::common {

Result<base::ExchangeSet> UserExchangeSet(const offer::OfferEntry& offer, const base::User& user,
                                          const nurv::common::ZonedTime& now) {
  auto overrides = user.CurrencyOverrides<base::ExchangeOverride>();
  if (!overrides) return Fail(overrides.error());
  const auto reference = offer.GetExchangeSet();
  return base::ToExchangeRatePub(&reference, *overrides, now);
}

}  // namespace nurv::provider::common
