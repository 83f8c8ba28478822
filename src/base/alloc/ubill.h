// The bill of one unit of a domain's tree for one period (UBill): never
// stored, built on request from the account bills of the period and the
// month's mapping. It holds the unit's allocated total, one child per direct
// sub-unit (the unit's own share first), one share per contributing account
// with the groups and rows it gave, and the allocated amounts again in each
// source currency. Every amount is in the unit bill's currency except the
// by-currency bills, each in its own.
//
// The records and their JSON are here; the allocation that fills them is the
// unit-bill service's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc/domain.h"
#include "base/model/abill.h"
#include "base/model/amount.h"
#include "base/model/exchange.h"
#include "common/record.h"

namespace nurv::base {

// One row of an account bill group as allocated to one unit.
struct UBillByAccountGroupRow {
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;
  ABillGroupRowDimList Dims;  // the source row's dimensions
  base::Bill Bill;
  static void Describe(common::RecordBuilder<UBillByAccountGroupRow>& b);
};

// One allocated piece of an account bill group.
struct UBillByAccountGroup {
  base::GroupKey GroupKey;
  std::vector<UBillByAccountGroupRow> Rows;
  base::Bill Bill;
  std::string UnitId;
  std::string UnitName;
  double Coverage = 0;  // the fraction allocated; 1 is all
  int64_t ResourceCount = 0;
  static void Describe(common::RecordBuilder<UBillByAccountGroup>& b);
};

// The share of one account in a unit bill or child.
struct UBillByAccount {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string GroupBy;
  std::string RbacAccessId;  // the grant a shared account is read through
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  std::optional<base::MountPoint> MountPoint;  // left out when absent
  bool IsResourceMapping = false;
  base::Bill Bill;
  std::vector<UBillByAccountGroup> Groups;
  static void Describe(common::RecordBuilder<UBillByAccount>& b);

  // Keeps the groups, and in every group the rows, that are not zero at 6
  // places; the share's own bill stays as it is.
  void SkipZero();
};

// A direct sub-unit of a unit bill, or the unit's own share (the first child).
struct UBillChild {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::string RulesetName;
  std::string RulesetId;
  base::Bill Bill;
  std::optional<base::MountPoint> MountPoint;  // left out when absent
  std::vector<base::Bill> BillByCurrency;
  std::vector<UBillByAccount> BillByAccount;
  static void Describe(common::RecordBuilder<UBillChild>& b);
};

struct UBill {
  std::string Id;
  std::string ShortName;  // the last segment of the full name
  std::string FullName;
  std::string RulesetName;
  std::string RulesetId;
  std::optional<base::MountPoint> MountPoint;  // written as null when absent
  base::Bill Bill;
  std::vector<RateForCalc> RateList;
  std::vector<base::Bill> BillByCurrency;
  std::vector<UBillByAccount> BillByAccount;
  std::vector<UBillChild> Children;
  // The account bills fed in, in order; not written.
  std::vector<std::shared_ptr<const ABill>> ABillList;
  static void Describe(common::RecordBuilder<UBill>& b);

  // SkipZero of every account share; the children's shares stay.
  void SkipZero();
};

using UBillRef = std::shared_ptr<UBill>;
using UBillList = std::vector<UBillRef>;

// By timestamp text, newest first.
void SortByTimestampDesc(UBillList& list);

}  // namespace nurv::base
