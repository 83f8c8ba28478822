// The request bodies of the bill-organisation routes for domains, units,
// mounted units and rulesets, and the answers that carry no stored
// organisation record.
#pragma once

#include <string>
#include <vector>

#include "base/alloc/mapping_views.h"
#include "base/contract/api_envelope.h"
#include "common/record.h"

namespace nurv::base {

struct CreateDomainReq {
  std::string Name;
  std::string Desc;
  static void Describe(common::RecordBuilder<CreateDomainReq>& b);
};

struct UpdateDomainReq {
  std::string Name;
  static void Describe(common::RecordBuilder<UpdateDomainReq>& b);
};

struct UpdateUnitReq {
  std::string Id;
  std::string Name;
  std::string Desc;
  static void Describe(common::RecordBuilder<UpdateUnitReq>& b);
};

struct MountUnitReq {
  std::string DomainIdRemote;
  std::string UnitIdRemote;
  std::string RbacAccessId;
  std::string RulesetIdRemote;
  std::string DomainId;
  std::string ParentId;
  std::string NameOverride;
  static void Describe(common::RecordBuilder<MountUnitReq>& b);
};

struct UnmountUnitReq {
  std::string Id;
  static void Describe(common::RecordBuilder<UnmountUnitReq>& b);
};

struct UpdateMountUnitReq {
  std::string Id;
  std::string NameOverride;
  static void Describe(common::RecordBuilder<UpdateMountUnitReq>& b);
};

struct UpdateRulesetReq {
  std::string Id;
  std::string Name;
  static void Describe(common::RecordBuilder<UpdateRulesetReq>& b);
};

struct MountUnitData {
  bool Success = false;
  std::string MountPointId;
  static void Describe(common::RecordBuilder<MountUnitData>& b);
};

struct GetRulesetMonthlyMappingData {
  base::MonthlyMappingExt MonthlyMapping;
  static void Describe(common::RecordBuilder<GetRulesetMonthlyMappingData>& b);
};

struct CopyRulesetMonthlyMappingData {
  bool Success = false;
  base::MonthlyMappingExt MonthlyMapping;
  static void Describe(common::RecordBuilder<CopyRulesetMonthlyMappingData>& b);
};


using DeleteDomainResp = Envelope<SuccessData>;
using DeleteUnitResp = Envelope<SuccessData>;
using UnmountUnitResp = Envelope<SuccessData>;
using UpdateMountUnitResp = Envelope<SuccessData>;
using UpdateRulesetResp = Envelope<SuccessData>;
using SetResourceMappingResp = Envelope<SuccessData>;
using TransferResourceMappingResp = Envelope<SuccessData>;
using DeleteResourceMappingResp = Envelope<SuccessData>;
using MountUnitResp = Envelope<MountUnitData>;
using GetRulesetMonthlyMappingResp = Envelope<GetRulesetMonthlyMappingData>;
using CopyRulesetMonthlyMappingResp = Envelope<CopyRulesetMonthlyMappingData>;

}  // namespace nurv::base
