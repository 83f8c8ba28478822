#include "base/contract/exchange_api.h"

namespace nurv::base {

void OverrideRate::Describe(common::RecordBuilder<OverrideRate>& b) {
  NURV_FIELD(b, CurrencyCode, "currencyCode");
  NURV_FIELD(b, RateValue, "rateValue");
}

void OverrideExchangeReq::Describe(common::RecordBuilder<OverrideExchangeReq>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, RateList, "rateList");
}

void ListCurrenciesDataPlane::Describe(common::RecordBuilder<ListCurrenciesDataPlane>& b) {
  NURV_FIELD(b, Currencies, "currencies");
}

void ListCurrenciesData::Describe(common::RecordBuilder<ListCurrenciesData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

}  // namespace nurv::base
