// Pieces every route group of the resource inventory API shares: the
// handler record, the inventory categories, the per-provider tables of bill
// service codes and trend metrics, the payment converter and the decoders.
//
// Thread safety: the tables are built on first use (thread-safe statics) and
// only read afterwards; a PaymentConv belongs to one request.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/resource_api.h"
#include "base/model/exchange.h"
#include "common/record.h"

namespace nurv::base {
class NurvDB;
struct ReqMeta;
struct Account;
}  // namespace nurv::base
namespace nurv::offer {
class OfferEntry;
}

namespace nurv::api::resource {

struct Handler {
  std::shared_ptr<base::NurvDB> nurvDB;
  std::shared_ptr<offer::OfferEntry> offerEntry;
};

// The part of an inventory type before its first "."; a type without one
// (or starting with it) is its own category.
std::string_view CategoryOf(std::string_view type);

// The package tables, keyed by account type; a missing key has no entry.
using CodeList = std::vector<std::string>;
const std::map<std::string, CodeList, std::less<>>& computeBillServiceCodes();
const std::map<std::string, CodeList, std::less<>>& computeBillFamilies();
const std::map<std::string, CodeList, std::less<>>& dbBillServiceCodes();
const std::map<std::string, CodeList, std::less<>>& lbBillServiceCodes();
const std::map<std::string, std::string, std::less<>>& diskBillServiceCodes();
const std::map<std::string, CodeList, std::less<>>& diskBillFamilies();
const std::map<std::string, std::string, std::less<>>& eipBillServiceCodes();
const std::map<std::string, std::string, std::less<>>& natBillServiceCodes();
const std::map<std::string, CodeList, std::less<>>& natBillFamilies();
const std::map<std::string, std::string, std::less<>>& ossBillServiceCodes();

// Metric ids ("namespace::name") of a server's trend lines; empty: none.
struct TrendMetricIds {
  std::string cpu, mem, iops, net, storage;
};
const std::map<std::string, TrendMetricIds, std::less<>>& trendMetricIds();

// A table's value for the account type, empty when it has none.
template <class V>
V TableValue(const std::map<std::string, V, std::less<>>& table, std::string_view type) {
  auto it = table.find(type);
  return it == table.end() ? V{} : it->second;
}

// Converts stored month payments into the caller's currency.
struct paymentConv {
  std::map<std::string, double> rates;  // "CNY" and "USD" into userCurrency
  std::string userCurrency;
  base::ExchangeSet exSet;
  std::string month;  // YYYY-MM

  // The amount unchanged when it is 0 or the currency is empty; else the
  // month's rate applied, rounded to 6 places (1 without a rate).
  double convert(double amount, std::string_view currency) const;
};

// Never fails: a caller without a readable user or currency gets "USD".
paymentConv newPaymentConv(const Handler& h, const base::ReqMeta& meta);

// The server record of a row's stored detail; nothing when empty or not
// decodable.
std::optional<base::AccountServerV2> serverFromDetail(std::string_view detail);

// A demonstration account: its source is "MOCK" in any letter case.
bool isMockAccount(const base::Account* account);

}  // namespace nurv::api::resource
