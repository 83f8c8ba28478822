#include <gtest/gtest.h>

#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_alloc.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/zoned_time.h"
#include "nurvaction/manager.h"

namespace nurv::nurvaction {
namespace {

using base::MonthlyMappingV2;

class ManagerPg : public base::testing::SecurityDbTest {
 protected:
  void PutRow(const base::Domain& d, std::string_view rs, std::string month, std::vector<std::string> accounts,
              std::string through = "") {
    MonthlyMappingV2 row;
    row.UserId = d.UserId;
    row.DomainId = d.Id;
    row.RulesetId = rs;
    row.Month = std::move(month);
    row.Through = std::move(through);
    base::MonthlyMapping m = base::NewMonthlyMapping(row.Month);
    for (auto& a : accounts) {
      base::AccountMapping am;
      am.AccountId = a;
      m.AccountMappingList.push_back(am);
    }
    row.MonthlyMapping = m;
    row.Id = row.GenId();
    ASSERT_TRUE(db.Upsert(row));
  }
  std::string Snapshot() {
    std::string out;
    auto rows = db.Find<MonthlyMappingV2>(base::Query().Order(R"("id")"));
    EXPECT_TRUE(rows);
    for (const auto& r : rows.value_or(std::vector<MonthlyMappingV2>{})) out += common::ToJson(r) + "\n";
    auto domains = db.Find<base::Domain>(base::Query().Order(R"("id")"));
    EXPECT_TRUE(domains);
    for (const auto& d : domains.value_or(std::vector<base::Domain>{})) out += std::to_string(d.RulesetById.size());
    return out;
  }
};

TEST_F(ManagerPg, ConvertsEveryDomainOnceAndThenNothing) {
  auto user = NewUser("owner@example.com");
  base::Domain d;
  d.UserId = user.Id;
  d.Name = "org";
  for (int i = 1; i <= 2; ++i) {
    base::Ruleset rs;
    rs.Id = "rs" + std::to_string(i);
    rs.UpdateTime = common::ZonedTime::DateUtc(2025, i, 1).ToTime();
    d.RulesetById[rs.Id] = rs;
  }
  ASSERT_TRUE(base::CreateDomain(*nurv, d));
  PutRow(d, "rs1", "2025-01", {"gone"});
  PutRow(d, "rs2", "2025-01", {"a1"});
  PutRow(d, "rs2", "2025-02", {"a1", "a2"});
  PutRow(d, "rs2", "locked", {"a1"}, "2026-02");

  base::Clock december = [] { return common::ZonedTime::DateUtc(2026, 12, 31).ToTime(); };
  Manager manager(nurv, december);
  ASSERT_TRUE(manager.MigrateMappingDefaults());
  auto rs1 = db.Count<MonthlyMappingV2>(base::Query().Eq("ruleset_id", "rs1"));
  EXPECT_EQ(rs1.value_or(-1), 0);
  auto months = base::ListMappingMonths(*nurv, user.Id, d.Id, "rs2");
  ASSERT_TRUE(months);
  EXPECT_EQ(months->size(), 26u);  // 2024-01 … 2026-02, 2025-01 among them as a locked exception
  auto def = base::GetMonthlyMapping(*nurv, user.Id, d.Id, "rs2", "2027-01");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->MonthlyMapping->ListAccountIds(), (std::vector<std::string>{"a1", "a2"}));

  std::string first = Snapshot();
  ASSERT_TRUE(manager.MigrateMappingDefaults());
  EXPECT_EQ(Snapshot(), first);
}

}  // namespace
}  // namespace nurv::nurvaction
