// The bodies of the exchange-rate routes: the user's rate overrides and the
// supported currencies (the exchange set with its chart is ListExchangeResp,
// request_checks.h).
#pragma once

#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "common/record.h"

namespace nurv::base {

struct OverrideRate {
  std::string CurrencyCode;
  double RateValue = 0;
  static void Describe(common::RecordBuilder<OverrideRate>& b);
};

struct OverrideExchangeReq {
  std::string Date;
  std::vector<base::OverrideRate> RateList;
  static void Describe(common::RecordBuilder<OverrideExchangeReq>& b);
};

struct ListCurrenciesDataPlane {
  std::vector<std::string> Currencies;
  static void Describe(common::RecordBuilder<ListCurrenciesDataPlane>& b);
};

struct ListCurrenciesData {
  base::ListCurrenciesDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListCurrenciesData>& b);
};


using OverrideExchangeResp = CodeError;
using ListCurrenciesResp = Envelope<ListCurrenciesData>;

}  // namespace nurv::base
