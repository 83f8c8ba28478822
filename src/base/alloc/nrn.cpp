#include "base/alloc/nrn.h"

#include <array>

namespace nurv::base {

void NRN::Describe(common::RecordBuilder<NRN>& b) {
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Extra, "extra");
  NURV_FIELD(b, OwnerName, "ownerName").NoJson();
  NURV_FIELD(b, ServiceName, "serviceName").NoJson();
  NURV_FIELD(b, RegionName, "regionName").NoJson();
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName").NoJson();
}

std::string NRN::String() const {
  std::string out = "nurv";
  for (const std::string* part : {&UserId, &AccountType, &AccountId, &OwnerId, &ServiceCode, &RegionCode,
                                  &ResourceTypeCode, &ChargeType, &Extra, &ResourceId}) {
    out += ':';
    out += *part;
  }
  return out;
}

std::optional<NRN> NrnFromString(std::string_view text) {
  std::array<std::string_view, 11> parts;
  size_t start = 0;
  for (size_t i = 0; i < 10; ++i) {
    size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) return std::nullopt;
    parts[i] = text.substr(start, colon - start);
    start = colon + 1;
  }
  parts[10] = text.substr(start);
  NRN n;
  n.UserId = parts[1];
  n.AccountType = parts[2];
  n.AccountId = parts[3];
  n.OwnerId = parts[4];
  n.ServiceCode = parts[5];
  n.RegionCode = parts[6];
  n.ResourceTypeCode = parts[7];
  n.ChargeType = parts[8];
  n.Extra = parts[9];
  n.ResourceId = parts[10];
  return n;
}

}  // namespace nurv::base
