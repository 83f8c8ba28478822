// Stored virtual-tag records: keys with their values (v_tag_key), mapping
// groups that give one value to matching resources (v_tag_mapping_group),
// and the marks that carry the tags of one resource (v_tag_resource_mark)
// or one dimension list (v_tag_dim_mark). Every insert is an upsert on the id.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/model/abill.h"
#include "base/model/budget.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

struct VTagValue {
  std::string Id;  // "vtval" + unique id
  std::string Value;
  static void Describe(common::RecordBuilder<VTagValue>& b);
};

struct VTagKey {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string Key;
  std::vector<VTagValue> Values;
  static void Describe(common::RecordBuilder<VTagKey>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

struct VTagMappingGroup {
  ModelBase Base;
  std::string Id;
  std::string Name;
  std::string UserId;
  std::string AccountId;
  std::string AccountType;
  std::string KeyId;
  std::string ValId;
  base::Includes Includes;
  std::vector<std::string> Nrns;
  bool OverrideExisting = false;
  std::string Status;
  std::string Error;
  int64_t Processed = 0;
  int64_t TotalCount = 0;
  static void Describe(common::RecordBuilder<VTagMappingGroup>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

struct VTagResourceMark {
  ModelBase Base;
  std::string Id;  // the NRN
  std::string NRN;
  std::string UserId;
  std::string AccountId;
  std::string AccountType;
  std::map<std::string, std::string> Tags;         // key id -> value id
  std::map<std::string, std::string> TagsToGroup;  // key id + value id -> mapping group id
  static void Describe(common::RecordBuilder<VTagResourceMark>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

struct VTagDimMark {
  ModelBase Base;
  std::string Id;
  std::string DimListId;
  ABillGroupRowDimList DimList;
  std::string UserId;
  std::string AccountId;
  std::string AccountType;
  std::map<std::string, std::string> Tags;
  std::map<std::string, std::string> TagsToGroup;
  static void Describe(common::RecordBuilder<VTagDimMark>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

}  // namespace nurv::base
