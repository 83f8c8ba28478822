// The bodies of the allocation routes of a ruleset: which accounts take
// part and how, the dimension combinations of an account's rows and their
// units, progress and coverage per month, and exception or locked months.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc/mapping_views.h"
#include "base/contract/api_envelope.h"
#include "base/db/orm/scope.h"
#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

struct BindAllocationAccountReq {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;
  bool Bind = false;
  static void Describe(common::RecordBuilder<BindAllocationAccountReq>& b);
};

struct SetAllocationModeReq {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;
  std::string Mode;
  std::string Key;
  static void Describe(common::RecordBuilder<SetAllocationModeReq>& b);
};

struct ListAllocationCombosReq {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;
  std::string Search;
  std::string SortBy;
  bool SortDesc = false;
  bool WithAmounts = false;
  std::string UnitId;
  base::Includes Includes;
  base::DbScope Scope;
  static void Describe(common::RecordBuilder<ListAllocationCombosReq>& b);
};

// A unit and its share.
struct AllocationUnit {
  std::string UnitId;
  double Coverage = 0;
  static void Describe(common::RecordBuilder<AllocationUnit>& b);
};

struct SetAllocationCombosReq {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;
  std::vector<std::string> DimListIds;
  std::map<std::string, std::string> Match;
  bool All = false;
  std::optional<base::ListAllocationCombosReq> Filter;
  std::vector<base::AllocationUnit> Units;
  static void Describe(common::RecordBuilder<SetAllocationCombosReq>& b);
};

struct AllocationMonthsReq {
  std::string Month;
  bool Lock = false;
  static void Describe(common::RecordBuilder<AllocationMonthsReq>& b);
};

struct AllocationAccount {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Mode;
  std::string Key;
  std::optional<base::Includes> Includes;
  static void Describe(common::RecordBuilder<AllocationAccount>& b);
};

struct AllocationProgress {
  std::string AccountId;
  std::string RbacAccessId;
  double Total = 0;
  double Assigned = 0;
  double Untagged = 0;
  static void Describe(common::RecordBuilder<AllocationProgress>& b);
};

struct AllocationCombo {
  double Amount = 0;
  base::ABillGroupRowDimList DimList;
  std::string DimListId;
  std::string LastMonth;
  std::vector<base::UnitMappingExt> UnitMappingList;
  static void Describe(common::RecordBuilder<AllocationCombo>& b);
};

struct AllocationMonth {
  std::string Month;
  bool Custom = false;
  bool Locked = false;
  static void Describe(common::RecordBuilder<AllocationMonth>& b);
};

struct AllocationAccountCoverage {
  std::string AccountId;
  std::string RbacAccessId;
  std::string Mode;
  int64_t Count = 0;
  int64_t Unassigned = 0;
  std::string Status;
  static void Describe(common::RecordBuilder<AllocationAccountCoverage>& b);
};

struct AllocationCoverage {
  std::string Month;
  int64_t Count = 0;
  int64_t Unassigned = 0;
  std::string Status;
  std::vector<base::AllocationAccountCoverage> Accounts;
  static void Describe(common::RecordBuilder<AllocationCoverage>& b);
};

struct ListAllocationAccountsData {
  std::vector<base::AllocationAccount> List;
  static void Describe(common::RecordBuilder<ListAllocationAccountsData>& b);
};

struct AllocationProgressData {
  std::string Month;
  std::string Currency;
  std::vector<base::AllocationProgress> List;
  std::map<std::string, double> Units;
  static void Describe(common::RecordBuilder<AllocationProgressData>& b);
};

struct ListAllocationCombosData {
  std::vector<base::AllocationCombo> List;
  int64_t Total = 0;
  int64_t Count = 0;
  int64_t Unassigned = 0;
  std::map<std::string, int64_t> UnitCounts;
  std::string AmountMonth;
  std::string Currency;
  std::vector<std::string> SameDims;
  std::string GroupBy;
  std::map<std::string, int64_t> GroupCounts;
  std::string Source;
  bool Locked = false;
  static void Describe(common::RecordBuilder<ListAllocationCombosData>& b);
};

struct AllocationMonthsData {
  std::vector<base::AllocationMonth> List;
  static void Describe(common::RecordBuilder<AllocationMonthsData>& b);
};

struct AllocationCoverageData {
  std::vector<base::AllocationCoverage> List;
  static void Describe(common::RecordBuilder<AllocationCoverageData>& b);
};


using ListAllocationAccountsResp = Envelope<ListAllocationAccountsData>;
using AllocationProgressResp = Envelope<AllocationProgressData>;
using ListAllocationCombosResp = Envelope<ListAllocationCombosData>;
using AllocationSuccessResp = Envelope<SuccessData>;
using AllocationMonthsResp = Envelope<AllocationMonthsData>;
using AllocationCoverageResp = Envelope<AllocationCoverageData>;

}  // namespace nurv::base
