// NRN: the resource name that identifies one billed resource across the
// system ("nurv:user:type:account:owner:service:region:restype:charge:extra:id").
//
// A plain value; the four display names are never written to the text form
// or to JSON. Thread-safe as any value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/record.h"

namespace nurv::base {

struct NRN {
  std::string UserId;
  std::string AccountType;
  std::string AccountId;
  std::string OwnerId;
  std::string ServiceCode;
  std::string RegionCode;
  std::string ResourceTypeCode;
  std::string ResourceId;
  std::string ChargeType;
  std::string Extra;
  std::string OwnerName;
  std::string ServiceName;
  std::string RegionName;
  std::string ResourceTypeName;
  static void Describe(common::RecordBuilder<NRN>& b);

  // Eleven colon-separated fields: "nurv", then user id … extra, resource id.
  std::string String() const;
};

// Parses the text form: fewer than eleven colon-separated parts give none;
// the last part keeps any further colons; the first part is not checked.
std::optional<NRN> NrnFromString(std::string_view text);

}  // namespace nurv::base
