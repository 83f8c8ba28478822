// The bodies of the virtual-tag routes (keys and values, mapping groups,
// tagged resources and coverage) and the request the apply job hands to an
// adapter's TagVTagResource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/provider_results.h"
#include "base/db/orm/scope.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

struct CreateVTagReq {
  std::string Key;
  std::vector<std::string> Values;
  static void Describe(common::RecordBuilder<CreateVTagReq>& b);
};

struct UpdateVTagKeyReq {
  std::string Desc;
  static void Describe(common::RecordBuilder<UpdateVTagKeyReq>& b);
};

struct AddVTagValReq {
  std::vector<std::string> Values;
  static void Describe(common::RecordBuilder<AddVTagValReq>& b);
};

struct SetVTagKeyModeReq {
  std::string Mode;
  static void Describe(common::RecordBuilder<SetVTagKeyModeReq>& b);
};

struct ListVTagMappingGroupsReq {
  std::string AccountId;
  std::string KeyId;
  std::string ValId;
  static void Describe(common::RecordBuilder<ListVTagMappingGroupsReq>& b);
};

struct UpdateVTagMappingGroupReq {
  std::string Id;
  std::string Name;
  std::string KeyId;
  std::string ValId;
  std::string Month;
  std::string AccountId;
  base::Includes Includes;
  std::vector<std::string> Nrns;
  bool OverrideExisting = false;
  bool Inline = false;
  bool ByDimList = false;
  std::vector<base::VTagPickedUnit> Units;
  static void Describe(common::RecordBuilder<UpdateVTagMappingGroupReq>& b);
};

struct GetVTagMappingGroupDetailReq {
  std::string GroupId;
  std::string Month;
  static void Describe(common::RecordBuilder<GetVTagMappingGroupDetailReq>& b);
};

struct GetVTagMappingAccountDetailReq {
  std::string AccountId;
  std::string KeyId;
  std::string Month;
  static void Describe(common::RecordBuilder<GetVTagMappingAccountDetailReq>& b);
};

struct MaterializeVTagMappingGroupReq {
  std::string GroupId;
  static void Describe(common::RecordBuilder<MaterializeVTagMappingGroupReq>& b);
};

struct TagVTagResourceReq {
  std::string Month;
  std::string TagKeyId;
  std::string TagValId;
  std::string GroupId;
  std::vector<std::string> Nrns;
  base::Includes Includes;
  bool OverrideExisting = false;
  static void Describe(common::RecordBuilder<TagVTagResourceReq>& b);
};

struct ListVTagResourceRawReq {
  std::string AccountId;
  std::string KeyId;
  base::Includes Includes;
  base::DbScope Scope;
  std::string Month;
  std::string ExcludeTaggedKeyId;
  std::string OnlyValId;
  std::string Search;
  std::string SortBy;
  bool SortDesc = false;
  bool ForceDimMode = false;  // internal
  static void Describe(common::RecordBuilder<ListVTagResourceRawReq>& b);
};

struct ListVTagResourceWithGroupReq {
  std::string GroupId;
  std::string Month;
  base::DbScope Scope;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ListVTagResourceWithGroupReq>& b);
};

struct GetVTagCoverageReq {
  std::string AccountId;
  std::string KeyId;
  std::string Start;
  std::string End;
  bool ByMonth = false;
  static void Describe(common::RecordBuilder<GetVTagCoverageReq>& b);
};


using UpdateVTagValReq = UpdateVTagKeyReq;  // {desc}: the value's new name

struct ListVTagsData {
  base::VTagsList List;
  static void Describe(common::RecordBuilder<ListVTagsData>& b);
};

struct GetVTagsData {
  base::VTags VTags;
  static void Describe(common::RecordBuilder<GetVTagsData>& b);
};

struct ListVTagMappingGroupsData {
  std::vector<base::VTagMappingGroupExt> List;
  static void Describe(common::RecordBuilder<ListVTagMappingGroupsData>& b);
};

struct UpdateVTagMappingGroupData {
  std::string GroupId;
  bool Success = false;
  std::string JobId;
  static void Describe(common::RecordBuilder<UpdateVTagMappingGroupData>& b);
};

struct GetVTagMappingGroupDetailData {
  base::VTagMappingGroupDetail Detail;
  static void Describe(common::RecordBuilder<GetVTagMappingGroupDetailData>& b);
};

struct GetVTagMappingAccountDetailData {
  base::VTagMappingAccountDetail Detail;
  static void Describe(common::RecordBuilder<GetVTagMappingAccountDetailData>& b);
};

struct MaterializeVTagMappingGroupData {
  int64_t Units = 0;
  static void Describe(common::RecordBuilder<MaterializeVTagMappingGroupData>& b);
};

struct ListVTagResourceData {
  base::VTagResourceList List;
  int64_t Total = 0;
  bool ByDimList = false;
  std::vector<std::string> SameDims;
  static void Describe(common::RecordBuilder<ListVTagResourceData>& b);
};

struct GetVTagCoverageData {
  bool Supported = false;
  base::VTagCoverage Coverage;
  static void Describe(common::RecordBuilder<GetVTagCoverageData>& b);
};


using ListVTagsResp = Envelope<ListVTagsData>;
using CreateVTagResp = Envelope<SuccessData>;
using GetVTagsResp = Envelope<GetVTagsData>;
using UpdateVTagKeyResp = Envelope<SuccessData>;
using DeleteVTagKeyResp = Envelope<SuccessData>;
using AddVTagValResp = Envelope<SuccessData>;
using DeleteVTagValResp = Envelope<SuccessData>;
using SetVTagKeyModeResp = Envelope<SuccessData>;
using ListVTagMappingGroupsResp = Envelope<ListVTagMappingGroupsData>;
using UpdateVTagMappingGroupResp = Envelope<UpdateVTagMappingGroupData>;
using DeleteVTagMappingGroupResp = Envelope<SuccessData>;
using GetVTagMappingGroupDetailResp = Envelope<GetVTagMappingGroupDetailData>;
using GetVTagMappingAccountDetailResp = Envelope<GetVTagMappingAccountDetailData>;
using MaterializeVTagMappingGroupResp = Envelope<MaterializeVTagMappingGroupData>;
using ListVTagResourceResp = Envelope<ListVTagResourceData>;
using GetVTagCoverageResp = Envelope<GetVTagCoverageData>;

}  // namespace nurv::base
