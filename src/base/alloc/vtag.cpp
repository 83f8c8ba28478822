#include "base/alloc/vtag.h"

#include "base/model/md5.h"
#include "common/uid.h"

namespace nurv::base {

void VTagValue::Describe(common::RecordBuilder<VTagValue>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Value, "value");
}

void VTagKey::Describe(common::RecordBuilder<VTagKey>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Key, "key").Index();
  NURV_FIELD(b, Values, "values");
  b.Table("v_tag_key");
}

void VTagKey::BeforeCreate() { Id = "vtkey" + common::NewUid(); }

void VTagMappingGroup::Describe(common::RecordBuilder<VTagMappingGroup>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountType, "accountType").Index();
  NURV_FIELD(b, KeyId, "keyId").Index();
  NURV_FIELD(b, ValId, "valId").Index();
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Nrns, "nrns");
  NURV_FIELD(b, OverrideExisting, "overrideExisting");
  NURV_FIELD(b, Status, "status").Index();
  NURV_FIELD(b, Error, "error");
  NURV_FIELD(b, Processed, "processed").Index();
  NURV_FIELD(b, TotalCount, "totalCount").Index();
  b.Table("v_tag_mapping_group");
}

void VTagMappingGroup::BeforeCreate() {
  if (!Id.empty()) return;
  Id = "vtmg-" + Md5Hex(UserId + "-" + AccountId + "-" + KeyId + "-" + ValId + "-" + common::NewUid());
}

void VTagResourceMark::Describe(common::RecordBuilder<VTagResourceMark>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, NRN, "nrn").Index();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountType, "accountType").Index();
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, TagsToGroup, "tagsToGroup");
  b.Table("v_tag_resource_mark");
}

void VTagResourceMark::BeforeCreate() { Id = NRN; }

void VTagDimMark::Describe(common::RecordBuilder<VTagDimMark>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, DimListId, "dimListId").Index();
  NURV_FIELD(b, DimList, "dimList").Type("jsonb");
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountType, "accountType").Index();
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, TagsToGroup, "tagsToGroup");
  b.Table("v_tag_dim_mark");
}

void VTagDimMark::BeforeCreate() {
  if (Id.empty()) Id = "vtdm-" + Md5Hex(UserId + "-" + AccountId + "-" + DimListId);
}

}  // namespace nurv::base
