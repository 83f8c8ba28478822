// The operations job kinds of the ops queue: deleting an account's data
// (delete_account), purging its bills of a period (purge_bills) and applying
// a virtual-tag mapping group (vtag_apply). Inserters name only the queue,
// Queue("ops"), so a job gets 3 attempts and no uniqueness check.
#pragma once

#include <string>

#include "common/record.h"
#include "jobs/limits.h"

namespace nurv::jobs {

struct DeleteAccountArgs {
  jobs::Owner Owner;
  static std::string_view Kind() { return "delete_account"; }
  static void Describe(common::RecordBuilder<DeleteAccountArgs>& b);
};

struct PurgeBillsArgs {
  jobs::Owner Owner;
  std::string Start;
  std::string End;
  static std::string_view Kind() { return "purge_bills"; }
  static void Describe(common::RecordBuilder<PurgeBillsArgs>& b);
};

struct VTagApplyArgs {
  jobs::Owner Owner;
  std::string GroupId;
  std::string Month;
  bool OverrideExisting = false;
  static std::string_view Kind() { return "vtag_apply"; }
  static void Describe(common::RecordBuilder<VTagApplyArgs>& b);
};

}  // namespace nurv::jobs
