#include "base/contract/vtag_api.h"

namespace nurv::base {

void CreateVTagReq::Describe(common::RecordBuilder<CreateVTagReq>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Values, "values");
}

void UpdateVTagKeyReq::Describe(common::RecordBuilder<UpdateVTagKeyReq>& b) {
  NURV_FIELD(b, Desc, "desc");
}

void AddVTagValReq::Describe(common::RecordBuilder<AddVTagValReq>& b) {
  NURV_FIELD(b, Values, "values");
}

void SetVTagKeyModeReq::Describe(common::RecordBuilder<SetVTagKeyModeReq>& b) {
  NURV_FIELD(b, Mode, "mode");
}

void ListVTagMappingGroupsReq::Describe(common::RecordBuilder<ListVTagMappingGroupsReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, ValId, "valId");
}

void UpdateVTagMappingGroupReq::Describe(common::RecordBuilder<UpdateVTagMappingGroupReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, ValId, "valId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Nrns, "nrns");
  NURV_FIELD(b, OverrideExisting, "overrideExisting");
  NURV_FIELD(b, Inline, "inline");
  NURV_FIELD(b, ByDimList, "byDimList");
  NURV_FIELD(b, Units, "units");
}

void GetVTagMappingGroupDetailReq::Describe(common::RecordBuilder<GetVTagMappingGroupDetailReq>& b) {
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Month, "month");
}

void GetVTagMappingAccountDetailReq::Describe(common::RecordBuilder<GetVTagMappingAccountDetailReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Month, "month");
}

void MaterializeVTagMappingGroupReq::Describe(common::RecordBuilder<MaterializeVTagMappingGroupReq>& b) {
  NURV_FIELD(b, GroupId, "groupId");
}

void TagVTagResourceReq::Describe(common::RecordBuilder<TagVTagResourceReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, TagKeyId, "tagKeyId");
  NURV_FIELD(b, TagValId, "tagValId");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Nrns, "nrns");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, OverrideExisting, "overrideExisting");
}

void ListVTagResourceRawReq::Describe(common::RecordBuilder<ListVTagResourceRawReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Scope, "scope");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ExcludeTaggedKeyId, "excludeTaggedKeyId");
  NURV_FIELD(b, OnlyValId, "onlyValId");
  NURV_FIELD(b, Search, "search");
  NURV_FIELD(b, SortBy, "sortBy");
  NURV_FIELD(b, SortDesc, "sortDesc");
  NURV_FIELD(b, ForceDimMode, "forceDimMode").NoJson();
}

void ListVTagResourceWithGroupReq::Describe(common::RecordBuilder<ListVTagResourceWithGroupReq>& b) {
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Scope, "scope");
  NURV_FIELD(b, Includes, "includes");
}

void GetVTagCoverageReq::Describe(common::RecordBuilder<GetVTagCoverageReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
  NURV_FIELD(b, ByMonth, "byMonth");
}

void ListVTagsData::Describe(common::RecordBuilder<ListVTagsData>& b) {
  NURV_FIELD(b, List, "list");
}

void GetVTagsData::Describe(common::RecordBuilder<GetVTagsData>& b) {
  NURV_FIELD(b, VTags, "vTags");
}

void ListVTagMappingGroupsData::Describe(common::RecordBuilder<ListVTagMappingGroupsData>& b) {
  NURV_FIELD(b, List, "list");
}

void UpdateVTagMappingGroupData::Describe(common::RecordBuilder<UpdateVTagMappingGroupData>& b) {
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, JobId, "jobId").OmitEmpty();
}

void GetVTagMappingGroupDetailData::Describe(common::RecordBuilder<GetVTagMappingGroupDetailData>& b) {
  NURV_FIELD(b, Detail, "detail");
}

void GetVTagMappingAccountDetailData::Describe(common::RecordBuilder<GetVTagMappingAccountDetailData>& b) {
  NURV_FIELD(b, Detail, "detail");
}

void MaterializeVTagMappingGroupData::Describe(common::RecordBuilder<MaterializeVTagMappingGroupData>& b) {
  NURV_FIELD(b, Units, "units");
}

void ListVTagResourceData::Describe(common::RecordBuilder<ListVTagResourceData>& b) {
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, ByDimList, "byDimList");
  NURV_FIELD(b, SameDims, "sameDims");
}

void GetVTagCoverageData::Describe(common::RecordBuilder<GetVTagCoverageData>& b) {
  NURV_FIELD(b, Supported, "supported");
  NURV_FIELD(b, Coverage, "coverage");
}

}  // namespace nurv::base
