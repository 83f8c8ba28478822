// The small resource records of the provider contract: the dimensions under
// which an account's resources can be filtered (ResourceDims), a tag-editing
// request with its paginators (EditTagReq), the per-resource outcome of a tag
// edit (EditTagResourceStateMap), the row of the untagged-resource download
// (ResourceWithoutTag) and a page of ListResources.
//
// Plain values used by one task; the state map and its list share states.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/model/includes.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

struct ServiceDim {
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  static void Describe(common::RecordBuilder<ServiceDim>& b);
};

struct RegionDim {
  std::string Code;
  std::string Name;
  static void Describe(common::RecordBuilder<RegionDim>& b);
};

using ProjectDim = RegionDim;

// Collected without duplicates (the first of a key wins), listed by Finish.
struct ResourceDims {
  std::vector<ServiceDim> ServiceList;
  std::vector<RegionDim> RegionList;
  std::string ProjectType;  // what the provider calls a project
  std::vector<ProjectDim> ProjectList;
  std::vector<std::string> TagKeys;
  static void Describe(common::RecordBuilder<ResourceDims>& b);

  void AddTagKey(std::string_view key);  // an empty key is ignored
  void AddService(const ServiceDim* s);   // keyed "<service>-<resource type>"
  std::optional<ServiceDim> GetService(std::string_view key) const;
  void AddRegion(const RegionDim* r);
  std::optional<RegionDim> GetRegion(std::string_view code) const;
  void AddProject(const ProjectDim* p);
  std::optional<ProjectDim> GetProject(std::string_view code) const;
  // Appends everything collected and sorts: tag keys, services by code,
  // regions and projects by code, ascending in byte order.
  void Finish();

 private:
  std::map<std::string, bool, std::less<>> tag_keys_;
  std::map<std::string, ServiceDim, std::less<>> services_;
  std::map<std::string, RegionDim, std::less<>> regions_;
  std::map<std::string, ProjectDim, std::less<>> projects_;
};

struct EditResourceReqElement {
  std::string AccountId;
  std::string XRN;  // the provider's own full name of the resource
  std::string ResourceId;
  std::string ServiceCode;
  std::string ResourceTypeCode;
  std::string RegionCode;
  static void Describe(common::RecordBuilder<EditResourceReqElement>& b);
};

// Hands out the elements page by page. Page sizes below 1 are refused where
// a paginator is made (they would never advance).
struct TagResourceReqPaginator {
  std::vector<EditResourceReqElement> ElementList;
  std::string RegionCode;  // empty when not grouped by region
  int64_t Limit = 0;
  int64_t Offset = 0;

  bool HasNext() const { return Offset < static_cast<int64_t>(ElementList.size()); }
  std::vector<EditResourceReqElement> Next();
};

struct EditTagReq {
  std::vector<EditResourceReqElement> ResourceList;
  std::vector<std::string> TagKeysToDelete;
  std::vector<Tag> Tags;  // the tags to set
  static void Describe(common::RecordBuilder<EditTagReq>& b);

  // The first element with exactly that XRN, or null.
  const EditResourceReqElement* GetElementFromXRN(std::string_view xrn) const;
  // Key to value; a later tag of the same key wins.
  std::map<std::string, std::string> TagToMap() const;
  // TagToMap as one JSON object, keys ascending.
  std::string TagToJsonMap() const;
  // Page sizes from 1 to 100; anything else is a coded error (1000).
  Result<TagResourceReqPaginator> Paginator(int64_t limit) const;
  // One paginator per region (request order kept inside a region).
  Result<std::vector<TagResourceReqPaginator>> PaginatorGroupByRegion(int64_t limit) const;
};

struct TagEditOutcome {
  bool Success = false;
  std::vector<std::string> Errors;
  static void Describe(common::RecordBuilder<TagEditOutcome>& b);
};

struct EditTagResourceState {
  std::string AccountId;
  std::string XRN;
  std::string ResourceId;
  std::string ServiceCode;
  std::string RegionCode;
  std::string ResourceTypeCode;
  TagEditOutcome Tagging;
  TagEditOutcome Untagging;
  static void Describe(common::RecordBuilder<EditTagResourceState>& b);
};

using EditTagResourceStateList = std::vector<EditTagResourceState>;

// The outcome of one tag edit per resource, by XRN. Elements that share an
// XRN share the map's (later) state while the list keeps one entry each.
class EditTagResourceStateMap {
 public:
  // One fresh state per element of the request, in order, for the account.
  EditTagResourceStateMap(std::string_view account_id, const EditTagReq& req);

  void AddErrorAll(const std::optional<Error>& err);
  void AddErrorAllTagging(const std::optional<Error>& err);
  void AddErrorAllUntagging(const std::optional<Error>& err);
  void AddTaggingError(bool success, const std::optional<Error>& err, const std::vector<std::string>& xrns);
  void AddUntaggingError(bool success, const std::optional<Error>& err, const std::vector<std::string>& xrns);
  void MarkTaggingSuccessAll() { SetAll(true, true); }
  void MarkTaggingFailedAll() { SetAll(true, false); }
  void MarkTaggingSuccess(const std::vector<std::string>& xrns) { Set(true, true, xrns); }
  void MarkTaggingFailed(const std::vector<std::string>& xrns) { Set(true, false, xrns); }
  void MarkUntaggingSuccessAll() { SetAll(false, true); }
  void MarkUntaggingFailedAll() { SetAll(false, false); }
  void MarkUntaggingSuccess(const std::vector<std::string>& xrns) { Set(false, true, xrns); }
  void MarkUntaggingFailed(const std::vector<std::string>& xrns) { Set(false, false, xrns); }

  // The states in request order.
  EditTagResourceStateList ToList() const;
  EditTagResourceState* Get(std::string_view xrn);

 private:
  void SetAll(bool tagging, bool success);
  void Set(bool tagging, bool success, const std::vector<std::string>& xrns);
  void AddError(bool tagging, bool success, const std::optional<Error>& err, const std::vector<std::string>& xrns);
  std::vector<std::shared_ptr<EditTagResourceState>> list_;
  std::map<std::string, std::shared_ptr<EditTagResourceState>, std::less<>> by_xrn_;
};

// A row of the untagged-resource download; the JSON keys are the CSV columns.
struct ResourceWithoutTag {
  std::string ResourceId;
  std::string ServiceCode;
  std::string ServiceName;
  std::string RegionCode;
  std::string RegionName;
  std::string ChargeType;
  std::string OwnerId;
  std::string OwnerName;
  std::string Extra1;
  std::string Extra2;
  std::string Extra3;
  std::string Extra4;
  std::string Extra5;
  static void Describe(common::RecordBuilder<ResourceWithoutTag>& b);
};

// The CSV text of the download: a header row of the JSON keys, then one row
// per resource; fields holding a comma, quote or line break are quoted.
std::string ResourceWithoutTagCsv(const std::vector<ResourceWithoutTag>& rows);

// One page of ListResources: the provider's resource descriptions as it
// writes them, the total count and the token of the next page.
struct ResourcePage {
  std::vector<common::RawJson> Resources;
  int64_t Total = 0;
  std::string NextToken;
  static void Describe(common::RecordBuilder<ResourcePage>& b);
};

}  // namespace nurv::base
