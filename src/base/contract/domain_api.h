// The request and answer bodies of the bill-organisation routes for domains,
// units, mounted units and rulesets.
#pragma once

#include <string>
#include <vector>

#include "base/alloc/domain.h"
#include "base/alloc/mapping_views.h"
#include "base/alloc/ruleset.h"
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

struct UpdateRulesetMonthlyMappingReq {
  std::vector<base::MonthlyMapping> Mappings;
  static void Describe(common::RecordBuilder<UpdateRulesetMonthlyMappingReq>& b);
};

struct DomainData {
  base::Domain Domain;
  static void Describe(common::RecordBuilder<DomainData>& b);
};

struct ListDomainData {
  std::vector<base::Domain> DomainList;
  static void Describe(common::RecordBuilder<ListDomainData>& b);
};

struct GetDomainDetailData {
  base::DomainDetail DomainDetail;
  static void Describe(common::RecordBuilder<GetDomainDetailData>& b);
};

struct UnitData {
  base::Unit Unit;
  static void Describe(common::RecordBuilder<UnitData>& b);
};

// The tree first, then the flat list.
struct UnitTreeData {
  base::UnitTree Tree;
  std::vector<base::Unit> List;
  static void Describe(common::RecordBuilder<UnitTreeData>& b);
};

struct RulesetData {
  base::RulesetExt Ruleset;
  static void Describe(common::RecordBuilder<RulesetData>& b);
};

struct ListRulesetData {
  std::string DomainId;
  std::string DomainName;
  std::vector<base::RulesetExt> List;
  static void Describe(common::RecordBuilder<ListRulesetData>& b);
};

struct UpdateRulesetMonthlyMappingData {
  bool Success = false;
  base::RulesetExt Ruleset;
  static void Describe(common::RecordBuilder<UpdateRulesetMonthlyMappingData>& b);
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


using CreateDomainResp = Envelope<DomainData>;
using UpdateDomainResp = Envelope<DomainData>;
using ListDomainResp = Envelope<ListDomainData>;
using GetDomainDetailResp = Envelope<GetDomainDetailData>;
using CreateUnitResp = Envelope<UnitData>;
using UpdateUnitResp = Envelope<UnitData>;
using ListUnitResp = Envelope<UnitTreeData>;
using GetUnitTreeResp = Envelope<UnitTreeData>;
using GetRulesetResp = Envelope<RulesetData>;
using ListRulesetResp = Envelope<ListRulesetData>;
using UpdateRulesetMonthlyMappingResp = Envelope<UpdateRulesetMonthlyMappingData>;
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
