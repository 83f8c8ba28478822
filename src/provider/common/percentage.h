// Percentage discounts: the one discount type every provider stores
// ("PercentageStdType", detail {"discount": factor}), the window test that
// finds whether a stored discount covers a bill's timestamp, and the scaling
// of bill views by the factor. A provider's discount store keeps rows of its
// own table; everything here works on the API form (base::Discount).
//
// Pure functions; the records handed in are changed in place.
#pragma once

#include <string_view>
#include <vector>

#include "base/contract/discount_api.h"
#include "common/record.h"
#include "common/time_period.h"
#include "error/error.h"

namespace nurv::base {
struct ABill;
struct RBill;
struct RBillSummary;
struct RBillSimple;
struct Usage;
struct UsageV2;
}  // namespace nurv::base

namespace nurv::provider::common {

inline constexpr std::string_view kPercentageStdType = "PercentageStdType";
inline constexpr std::string_view kPercentageStdVersion = "v1";

// The factor of a detail: a JSON object whose "discount" member (name in any
// case) is a number. A missing detail, a missing member or one that is not a
// number fails, as does anything but an object: a discount without its factor
// is refused rather than taken as 0, which would zero every bill.
Result<double> DecodePercentage(const nurv::common::RawJson& detail);
// The detail of a new or changed discount: a missing detail or factor is code
// 1006 "invalid percentage discount", one that does not decode code 1004, and
// the factor must lie in 0..1 (else 1006 "invalid percentage discount").
Result<double> CheckPercentageDetail(const nurv::common::RawJson& detail);

// Whether the window covers timestamp (YYYY-MM or YYYY-MM-DD...): a window
// written in months compares a day by its month; both ends inclusive.
bool WindowCovers(const nurv::common::TimePeriod& window, std::string_view timestamp);

// The factor of the first enabled percentage discount, in list order, whose
// window covers timestamp and whose detail decodes; -1 when none does.
double DiscountFactor(const std::vector<struct base::Discount>& discounts, std::string_view timestamp);

// Each applies one discount to one record when it is enabled, of the
// percentage type, its detail decodes and (all but the compact resource
// bill) its window covers the record's timestamp. The previous-month figures
// are scaled too when the window also covers the month before.
void ApplyDiscountToABill(const struct base::Discount& d, base::ABill& bill);
void ApplyDiscountToRBill(const struct base::Discount& d, base::RBill& bill);
void ApplyDiscountToRSum(const struct base::Discount& d, base::RBillSummary& sum);
void ApplyDiscountToRSimple(const struct base::Discount& d, base::RBillSimple& simple);
void ApplyDiscountToUsage(const struct base::Discount& d, base::Usage& usage);
void ApplyDiscountToUsageV2(const struct base::Discount& d, base::UsageV2& usage);

}  // namespace nurv::provider::common
