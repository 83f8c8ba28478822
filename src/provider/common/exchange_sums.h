// Sums of a provider's rows in another currency, at the user's rates: the
// reference data's exchange set with the user's own rate overrides, built
// once per call.
#pragma once

#include <string_view>

#include "base/model/exchange.h"
#include "error/error.h"
#include "provider/common/bill_list.h"

namespace nurv::base {
struct User;
}
namespace nurv::offer {
class OfferEntry;
}

namespace nurv::provider::common {

// The user's exchange set; an override list that does not decode is an
// error rather than rates silently dropped.
Result<base::ExchangeSet> UserExchangeSet(const offer::OfferEntry& offer, const base::User& user,
                                          const nurv::common::ZonedTime& now);

// The invoices (metric exactly "invoice") or else the payments, each row's
// at its month's rate into `to_currency`, summed exactly.
template <class Traits>
Result<Decimal> AmountWithExchange(const RowRefs<Traits>& rows, const offer::OfferEntry& offer,
                                   const base::User& user, std::string_view to_currency, std::string_view metric,
                                   const nurv::common::ZonedTime& now) {
  auto set = UserExchangeSet(offer, user, now);
  if (!set) return std::unexpected(set.error());
  return SumWithExchange<Traits>(rows, *set, to_currency, MetricFigure(metric));
}

template <class Traits>
Result<Decimal> PaymentWithExchange(const RowRefs<Traits>& rows, const offer::OfferEntry& offer,
                                    const base::User& user, std::string_view to_currency,
                                    const nurv::common::ZonedTime& now) {
  return AmountWithExchange<Traits>(rows, offer, user, to_currency, "payment", now);
}

}  // namespace nurv::provider::common
