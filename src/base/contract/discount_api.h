// The bodies of the discount and reseller routes of one account. Records
// and requests are also readable as YAML under the same keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/provider_results.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

struct Discount {
  std::string Id;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  bool Enabled = false;
  std::string Type;
  std::string Version;
  std::string Desc;
  common::TimePeriod Duration;
  common::RawJson Detail;
  static void Describe(common::RecordBuilder<Discount>& b);
};

struct Reseller {
  std::string Id;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  bool Enabled = false;
  std::string Desc;
  common::TimePeriod Duration;
  double Factor = 0;
  static void Describe(common::RecordBuilder<Reseller>& b);
};

struct AddDiscountReq {
  std::string Type;
  std::string Desc;
  bool Enabled = false;
  common::TimePeriod Duration;
  common::RawJson Detail;
  static void Describe(common::RecordBuilder<AddDiscountReq>& b);
};

struct UpdateDiscountReq {
  std::string Id;
  std::string Desc;
  common::TimePeriod Duration;
  common::RawJson Detail;
  static void Describe(common::RecordBuilder<UpdateDiscountReq>& b);
};

struct AddResellerReq {
  std::string Desc;
  bool Enabled = false;
  common::TimePeriod Duration;
  double Factor = 0;
  static void Describe(common::RecordBuilder<AddResellerReq>& b);
};

struct UpdateResellerReq {
  std::string Id;
  std::string Desc;
  common::TimePeriod Duration;
  double Factor = 0;
  static void Describe(common::RecordBuilder<UpdateResellerReq>& b);
};

// The discount, null when the operation failed.
struct AddDiscountData {
  std::optional<struct base::Discount> Discount;
  static void Describe(common::RecordBuilder<AddDiscountData>& b);
};

struct ListDiscountData {
  std::vector<struct base::Discount> DiscountList;
  static void Describe(common::RecordBuilder<ListDiscountData>& b);
};

struct ListDiscountTypesData {
  std::vector<base::DiscountType> DiscountTypeList;
  static void Describe(common::RecordBuilder<ListDiscountTypesData>& b);
};

// The entry, null when the operation failed.
struct AddResellerData {
  std::optional<base::Reseller> Reseller;
  static void Describe(common::RecordBuilder<AddResellerData>& b);
};

struct ListResellerData {
  std::vector<base::Reseller> ResellerList;
  static void Describe(common::RecordBuilder<ListResellerData>& b);
};


using AddDiscountResp = Envelope<AddDiscountData>;
using UpdateDiscountResp = AddDiscountResp;
using GetDiscountResp = AddDiscountResp;
using ListDiscountResp = Envelope<ListDiscountData>;
using ListDiscountTypesResp = Envelope<ListDiscountTypesData>;
using EnableDiscountResp = Envelope<SuccessData>;
using DisableDiscountResp = Envelope<SuccessData>;
using RemoveDiscountResp = Envelope<SuccessData>;
using AddResellerResp = Envelope<AddResellerData>;
using UpdateResellerResp = AddResellerResp;
using GetResellerResp = AddResellerResp;
using ListResellerResp = Envelope<ListResellerData>;
using EnableResellerResp = Envelope<SuccessData>;
using DisableResellerResp = Envelope<SuccessData>;
using RemoveResellerResp = Envelope<SuccessData>;

}  // namespace nurv::base
