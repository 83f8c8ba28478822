// The answers of the account-bill routes: the list of account bills, one
// account bill, the Sankey chart, the bill dimensions and the group keys of an
// account, each in the envelope {code, data, error}; and the group-dimension
// record adapters fill when they list bill dimensions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/model/abill.h"
#include "base/model/includes.h"
#include "base/model/sankey.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// ---- List of account bills -------------------------------------------------

struct ListABillDataPlane {
  std::vector<ABill> Bills;
  static void Describe(common::RecordBuilder<ListABillDataPlane>& b);
};

struct ListABillData {
  ListABillDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListABillData>& b);
};

struct ListABillResp {
  int64_t Code = 0;
  ListABillData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListABillResp>& b);

  // Sets the bills, rounded to 2 places without the groups and rows that are
  // zero at 2 places, newest period first.
  void Finish(std::vector<ABill> bills);
  // accountId, accountName, accountType, currency, granularity and timePeriod
  // ("<oldest> ~ <newest>" after Finish) of the first bill; all empty when
  // there is none.
  std::map<std::string, std::string> ExtractAccountMeta() const;
};

// ---- One account bill ----------------------------------------------------------

struct GetABillDataPlane {
  std::optional<ABill> Bill;  // left out when absent
  static void Describe(common::RecordBuilder<GetABillDataPlane>& b);
};

struct GetABillData {
  GetABillDataPlane DataPlane;
  static void Describe(common::RecordBuilder<GetABillData>& b);
};

struct GetABillResp {
  int64_t Code = 0;
  GetABillData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<GetABillResp>& b);

  // Sets the bill and orders its groups by current payment, largest first.
  void Finish(ABill bill);
};

// ---- Sankey chart ------------------------------------------------------------------

struct GetABillSankeyDataPlane {
  SankeyChart Sankey;
  static void Describe(common::RecordBuilder<GetABillSankeyDataPlane>& b);
};

struct GetABillSankeyData {
  GetABillSankeyDataPlane DataPlane;
  static void Describe(common::RecordBuilder<GetABillSankeyData>& b);
};

struct GetABillSankeyResp {
  int64_t Code = 0;
  GetABillSankeyData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<GetABillSankeyResp>& b);
};

// ---- Group dimensions ------------------------------------------------------------

// The group keys (and, for the "tag" dimension, tag keys with values) found
// for one group-by.
struct GroupDim {
  std::string GroupBy;
  GroupKeyList Groups;
  std::vector<base::Tags> Tags;
  static void Describe(common::RecordBuilder<GroupDim>& b);

  void AddGroup(const std::vector<GroupKey>& keys);
  // Adds the value to the tag entry of the key (a new entry when none); the
  // category is not kept.
  void AddTag(const Tag& tag);
  GroupDim Copy() const { return *this; }
  // Group keys deduplicated (trimmed, the last description of a key wins) and
  // sorted by key and description; each tag entry's values deduplicated and
  // sorted.
  void Finish();
};

using GroupDimList = std::vector<GroupDim>;

struct ListABillDimsData {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  base::GroupDimList GroupDimList;
  static void Describe(common::RecordBuilder<ListABillDimsData>& b);
};

struct ListABillDimsResp {
  int64_t Code = 0;
  ListABillDimsData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListABillDimsResp>& b);
};

struct ListABillGroupKeysData {
  GroupKeyList Keys;
  static void Describe(common::RecordBuilder<ListABillGroupKeysData>& b);
};

struct ListABillGroupKeysResp {
  int64_t Code = 0;
  ListABillGroupKeysData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListABillGroupKeysResp>& b);
};

}  // namespace nurv::base
