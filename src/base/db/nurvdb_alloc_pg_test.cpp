#include <gtest/gtest.h>

#include <thread>

#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_alloc.h"
#include "base/db/nurvdb_mappings.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/zoned_time.h"

namespace nurv::base {
namespace {

constexpr std::string_view kU = "u1", kD = "d1", kRs = "rs1";

MonthlyMapping WithAccounts(std::string_view month, std::vector<std::string> ids, std::string group_by = "service") {
  MonthlyMapping m = NewMonthlyMapping(month);
  for (auto& id : ids) {
    AccountMapping a;
    a.AccountId = id;
    a.GroupBy = group_by;
    m.AccountMappingList.push_back(a);
  }
  return m;
}

class AllocPg : public testing::SecurityDbTest {
 protected:
  void PutRow(std::string_view rs, std::string month, std::optional<std::string> kind, bool locked,
              std::optional<MonthlyMapping> mapping, std::string through = "") {
    MonthlyMappingV2 row;
    row.UserId = kU;
    row.DomainId = kD;
    row.RulesetId = rs;
    row.Month = std::move(month);
    row.Kind = std::move(kind);
    row.Locked = locked;
    row.Through = std::move(through);
    row.MonthlyMapping = std::move(mapping);
    row.Id = row.GenId();
    ASSERT_TRUE(db.Upsert(row));
  }
  void PutResource(std::string_view rs, std::string month, std::string account = "a1") {
    ResourceMapping rm;
    rm.UserId = kU;
    rm.DomainId = kD;
    rm.RulesetId = rs;
    rm.AccountId = std::move(account);
    rm.Month = std::move(month);
    rm.Filters["nrn-1"] = ResourceMappingFilter{false, 1, "unit1"};
    ASSERT_TRUE(db.Upsert(rm));
  }
  std::optional<MonthlyMappingV2> Row(std::string_view rs, std::string_view month) {
    auto r = db.Take<MonthlyMappingV2>(Query().Eq("user_id", kU).Eq("domain_id", kD).Eq("ruleset_id", rs).Eq("month", month));
    EXPECT_TRUE(r);
    return r ? *r : std::nullopt;
  }
  int64_t Resources(std::string_view rs, std::string_view month) {
    auto n = db.Count<ResourceMapping>(Query().Eq("ruleset_id", rs).Eq("month", month));
    EXPECT_TRUE(n);
    return n.value_or(-1);
  }
  // "none", or the row's kind, with "+locked" when locked.
  std::string State(std::string_view rs, std::string_view month) {
    auto r = Row(rs, month);
    if (!r) return "none";
    return r->Kind.value_or("") + (r->Locked ? "+locked" : "");
  }
  int64_t CodeOf(const Status& st) { return st ? 0 : st.error().Code(); }
};

TEST_F(AllocPg, ReadsAndMonthTexts) {
  auto empty = GetMonthlyMapping(*nurv, kU, kD, kRs, "2025-03");
  ASSERT_TRUE(empty) << empty.error().Text();
  EXPECT_EQ(empty->Source, "default");
  EXPECT_FALSE(empty->Kind.has_value());
  EXPECT_FALSE(empty->Locked);
  EXPECT_TRUE(empty->MonthlyMapping->AccountMappingList.empty());
  auto target = MappingWriteMonth(*nurv, kU, kD, kRs, "2025-03");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Month, "default");
  EXPECT_EQ(target->Kind, "");

  PutRow(kRs, "default", std::nullopt, true, WithAccounts("default", {"a1"}));
  for (const char* ts : {"2025-3", "2025-03-15", "2025-03"}) {
    auto m = GetMonthlyMapping(*nurv, kU, kD, kRs, ts);
    ASSERT_TRUE(m) << ts << ": " << m.error().Text();
    EXPECT_EQ(m->Month, "2025-03") << ts;
    EXPECT_EQ(m->MonthlyMapping->Month, "2025-03") << ts;
    EXPECT_EQ(m->Source, "default");
  }
  EXPECT_EQ(ParkedMonth(*MappingMonth("2025-3")), "2025-03~parked");
  EXPECT_EQ(GetMonthlyMapping(*nurv, kU, kD, kRs, "2025-13").error().Code(), 1002);
  auto def = GetMonthlyMapping(*nurv, kU, kD, kRs, "default");
  ASSERT_TRUE(def);
  EXPECT_FALSE(def->Locked);  // the general rule is never locked
  def->MonthlyMapping->AccountMappingList.clear();
  EXPECT_EQ(Row(kRs, "default")->MonthlyMapping->AccountMappingList.size(), 1u);
  EXPECT_EQ(MappingWriteMonth(*nurv, kU, kD, kRs, "locked").error().Code(), 1006);
}

// Every month state against every operation.
TEST_F(AllocPg, MonthStateTable) {
  enum Op { kAdd, kRemove, kLock, kUnlock, kEdit };
  struct Case {
    const char* start;
    Op op;
    int64_t code;
    const char* end;
    int64_t copies;  // resource rows under the month afterwards
  };
  const Case cases[] = {
      {"none", kAdd, 0, "exception", 0},
      {"none", kRemove, 0, "none", 0},
      {"none", kLock, 0, "locked+locked", 1},
      {"none", kUnlock, 0, "none", 0},
      {"none", kEdit, 0, "none", 0},
      {"exception", kAdd, 0, "exception", 0},
      {"exception", kRemove, 0, "none", 0},
      {"exception", kLock, 0, "exception+locked", 1},
      {"exception", kUnlock, 0, "exception", 0},
      {"exception", kEdit, 0, "exception", 0},
      {"exception+locked", kAdd, 1006, "exception+locked", 1},
      {"exception+locked", kRemove, 1006, "exception+locked", 1},
      {"exception+locked", kLock, 0, "exception+locked", 1},
      {"exception+locked", kUnlock, 0, "exception", 0},
      {"exception+locked", kEdit, 1006, "exception+locked", 1},
      {"locked+locked", kAdd, 1006, "locked+locked", 1},
      {"locked+locked", kRemove, 1006, "locked+locked", 1},
      {"locked+locked", kLock, 0, "locked+locked", 1},
      {"locked+locked", kUnlock, 0, "none", 0},
      {"locked+locked", kEdit, 1006, "locked+locked", 1},
  };
  const std::string month = "2025-03";
  int n = 0;
  for (const auto& c : cases) {
    std::string rs = "rs-case" + std::to_string(n++);
    PutRow(rs, "default", std::nullopt, false, WithAccounts("default", {"a1"}));
    PutResource(rs, "default");
    std::string start = c.start;
    if (start != "none") {
      bool locked = start.ends_with("+locked");
      PutRow(rs, month, start.substr(0, start.find('+')), locked, WithAccounts(month, {"a1", "a2"}));
      if (locked) PutResource(rs, month);
    }
    Status st = Ok();
    switch (c.op) {
      case kAdd: st = AddMappingException(*nurv, kU, kD, rs, month); break;
      case kRemove: st = RemoveMappingException(*nurv, kU, kD, rs, month); break;
      case kLock: st = LockMonth(*nurv, kU, kD, rs, month, true); break;
      case kUnlock: st = LockMonth(*nurv, kU, kD, rs, month, false); break;
      case kEdit: {
        auto target = MappingWriteMonth(*nurv, kU, kD, rs, month);
        if (!target) {
          st = Fail(target.error());
          break;
        }
        st = EditMonthlyMapping(*nurv, kU, kD, rs, target->Month, target->Kind, [](MonthlyMapping& m) {
          m.AccountMappingList.push_back(WithAccounts("", {"edited"}).AccountMappingList[0]);
          return Ok();
        });
        // A month without a row of its own edits the general rule.
        std::string landed = start == "none" ? "default" : month;
        if (st) {
      EXPECT_TRUE(Row(rs, landed)->MonthlyMapping->GetAccountMapping("edited", "")) << rs;
    }
        break;
      }
    }
    std::string label = std::string(c.start) + " op " + std::to_string(c.op);
    EXPECT_EQ(CodeOf(st), c.code) << label;
    if (c.code == 1006) {
      EXPECT_EQ(st.error().PublicMsg(), "the month 2025-03 is locked") << label;
    }
    EXPECT_EQ(State(rs, month), c.end) << label;
    EXPECT_EQ(Resources(rs, month), c.copies) << label;
    if (start == "exception" && c.op == kRemove) {
      EXPECT_EQ(State(rs, "2025-03~parked"), "parked");
    }
  }
}

TEST_F(AllocPg, ParkedExceptionComesBackForBoundAccounts) {
  PutRow(kRs, "default", std::nullopt, false, WithAccounts("default", {"a1", "a2"}));
  ASSERT_TRUE(AddMappingException(*nurv, kU, kD, kRs, "2025-03"));
  ASSERT_TRUE(EditMonthlyMapping(*nurv, kU, kD, kRs, "2025-03", "exception", [](MonthlyMapping& m) {
    for (auto& a : m.AccountMappingList) a.GroupBy = "region";
    return Ok();
  }));
  ASSERT_TRUE(RemoveMappingException(*nurv, kU, kD, kRs, "2025-03"));
  ASSERT_TRUE(RemoveMappingException(*nurv, kU, kD, kRs, "2025-03"));  // twice: no change
  EXPECT_EQ(State(kRs, "2025-03~parked"), "parked");
  // Meanwhile the general rule drops a2 and takes a3.
  PutRow(kRs, "default", std::nullopt, false, WithAccounts("default", {"a1", "a3"}));
  ASSERT_TRUE(AddMappingException(*nurv, kU, kD, kRs, "2025-03"));
  auto m = Row(kRs, "2025-03")->MonthlyMapping;
  ASSERT_TRUE(m);
  ASSERT_EQ(m->AccountMappingList.size(), 2u);
  EXPECT_EQ(m->GetAccountMapping("a1", "")->GroupBy, "region");
  EXPECT_EQ(m->GetAccountMapping("a3", "")->GroupBy, "service");
  EXPECT_FALSE(m->GetAccountMapping("a2", ""));
  EXPECT_EQ(State(kRs, "2025-03~parked"), "none");

  // An exception removed after the caller picked its target.
  auto st = EditMonthlyMapping(*nurv, kU, kD, kRs, "2025-04", "exception", [](MonthlyMapping&) { return Ok(); });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 1000);
  EXPECT_EQ(st.error().Cause()->Text(), "the month 2025-04 follows the general rule now");
  EXPECT_EQ(State(kRs, "2025-04"), "none");
  // A failing edit writes nothing and comes back unchanged.
  auto failed = EditMonthlyMapping(*nurv, kU, kD, kRs, "2025-03", "exception",
                                   [](MonthlyMapping&) -> Status { return Fail(Error::Plain("no")); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "no");
}

TEST_F(AllocPg, LocksMonthListAndResourceIds) {
  auto now = common::ZonedTime::Now();
  auto f = now.Calendar();
  std::string next = common::ZonedTime::Date(f.year, f.month + 1, 1, 0, 0, 0, 0, now.Zone()).MonthText();
  EXPECT_EQ(LockMonth(*nurv, kU, kD, kRs, next, true).error().Code(), 1002);
  EXPECT_TRUE(LockMonth(*nurv, kU, kD, kRs, next, false));
  for (const char* bad : {"default", "locked", "nope"}) {
    EXPECT_EQ(AddMappingException(*nurv, kU, kD, kRs, bad).error().Code(), 1002) << bad;
  }

  PutRow(kRs, "default", std::nullopt, false, WithAccounts("default", {"a1"}));
  PutRow(kRs, "locked", std::nullopt, true, WithAccounts("locked", {"a1"}));
  PutResource(kRs, "default");
  ASSERT_TRUE(AddMappingException(*nurv, kU, kD, kRs, "2025-05"));
  ASSERT_TRUE(LockMonth(*nurv, kU, kD, kRs, "2025-03", true));
  ASSERT_TRUE(AddMappingException(*nurv, kU, kD, kRs, "2025-01"));
  ASSERT_TRUE(RemoveMappingException(*nurv, kU, kD, kRs, "2025-01"));  // parked now
  auto months = ListMappingMonths(*nurv, kU, kD, kRs);
  ASSERT_TRUE(months);
  ASSERT_EQ(months->size(), 2u);
  EXPECT_EQ((*months)[0].Month, "2025-03");
  EXPECT_FALSE((*months)[0].Custom);
  EXPECT_TRUE((*months)[0].Locked);
  EXPECT_EQ((*months)[1].Month, "2025-05");
  EXPECT_TRUE((*months)[1].Custom);

  auto id = [&](std::string_view text) {
    auto r = resourceMappingId(db, text);
    EXPECT_TRUE(r);
    return r.value_or("");
  };
  EXPECT_EQ(id("u1::d1::rs1::a1::::2025-04"), "u1::d1::rs1::a1::::default");
  EXPECT_EQ(id("u1::d1::rs1::a1::::2025-05"), "u1::d1::rs1::a1::::default");  // an open exception
  EXPECT_EQ(id("u1::d1::rs1::a1::::2025-03"), "u1::d1::rs1::a1::::2025-03");
  EXPECT_EQ(id("u1::d1::rs1::a1::2025-03"), "u1::d1::rs1::a1::2025-03");
  EXPECT_EQ(id("u1::d1::rs1::a1::::x::2025-03"), "u1::d1::rs1::a1::::x::2025-03");
  auto got = GetResourceMapping(*nurv, "u1::d1::rs1::a1::::2025-03");
  ASSERT_TRUE(got && got->has_value());
  EXPECT_EQ((*got)->Month, "2025-03");

  ASSERT_TRUE(CopyResourceMappings(db, kU, kD, kRs, "2030-01", "2025-03"));
  EXPECT_EQ(Resources(kRs, "2025-03"), 0);
}

TEST_F(AllocPg, ConcurrentDomainEditsKeepEveryUnit) {
  Domain d;
  d.UserId = kU;
  d.Name = "org";
  ASSERT_TRUE(CreateDomain(*nurv, d));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      auto st = EditDomain(*nurv, kU, d.Id, [&](Domain& dom) {
        std::string id = "unit" + std::to_string(i);
        dom.UnitsById[id] = Unit{id, "/u" + std::to_string(i), ""};
        return Ok();
      });
      if (!st) ++failures;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto back = GetDomainById(*nurv, kU, d.Id);
  ASSERT_TRUE(back && back->has_value());
  EXPECT_EQ((*back)->UnitsById.size(), 8u);
  EXPECT_EQ(EditDomain(*nurv, "other", d.Id, [](Domain&) { return Ok(); }).error().Code(), 4002);
}

// ---- start-up migration steps ----

common::Time At(int year, int month) { return common::ZonedTime::DateUtc(year, month, 15).ToTime(); }

TEST_F(AllocPg, MigrateMonthRowsIntoGeneralRule) {
  MonthlyMapping a = WithAccounts("", {"a1"});
  MonthlyMapping b = WithAccounts("", {"a1", "a2"});
  PutRow("rsA", "2025-01", std::nullopt, false, a);
  PutRow("rsA", "2025-02", std::nullopt, false, a);
  PutRow("rsA", "2025-03", std::nullopt, false, b);
  PutRow("rsA", "2025-04", std::nullopt, false, WithAccounts("", {}));
  PutResource("rsA", "2025-03");
  PutResource("rsA", "2025-01", "a9");
  ASSERT_TRUE(MigrateMappingDefaults(*nurv, kU, kD, "rsA"));
  EXPECT_EQ(Row("rsA", "default")->MonthlyMapping->ListAccountIds(), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(State("rsA", "2025-01"), "exception");
  EXPECT_EQ(State("rsA", "2025-02"), "exception");
  EXPECT_EQ(State("rsA", "2025-03"), "none");
  EXPECT_EQ(State("rsA", "2025-04"), "none");
  EXPECT_EQ(Resources("rsA", "default"), 1);
  EXPECT_EQ(Resources("rsA", "2025-03") + Resources("rsA", "2025-01"), 0);
  auto before = db.Find<MonthlyMappingV2>(Query().Eq("ruleset_id", "rsA").Order(R"("id")"));
  ASSERT_TRUE(MigrateMappingDefaults(*nurv, kU, kD, "rsA"));  // converted: no change
  auto after = db.Find<MonthlyMappingV2>(Query().Eq("ruleset_id", "rsA").Order(R"("id")"));
  ASSERT_TRUE(before && after);
  ASSERT_EQ(before->size(), after->size());
  for (size_t i = 0; i < before->size(); ++i) EXPECT_EQ(common::ToJson((*before)[i]), common::ToJson((*after)[i]));

  // Equal but for the order of accounts is not equal.
  PutRow("rsB", "2025-01", std::nullopt, false, WithAccounts("", {"a2", "a1"}));
  PutRow("rsB", "2025-02", std::nullopt, false, WithAccounts("", {"a1", "a2"}));
  ASSERT_TRUE(MigrateMappingDefaults(*nurv, kU, kD, "rsB"));
  EXPECT_EQ(State("rsB", "2025-01"), "exception");
  EXPECT_EQ(State("rsB", "2025-02"), "none");
  // No rows at all: an empty general rule.
  ASSERT_TRUE(MigrateMappingDefaults(*nurv, kU, kD, "rsC"));
  ASSERT_TRUE(Row("rsC", "default"));
  EXPECT_TRUE(Row("rsC", "default")->MonthlyMapping->AccountMappingList.empty());
}

TEST_F(AllocPg, MigrateLockRowIntoLockedMonths) {
  PutRow(kRs, "default", std::nullopt, false, WithAccounts("default", {"a1"}));
  PutRow(kRs, "2024-06", "exception", false, WithAccounts("", {"a7"}));
  PutRow(kRs, "locked", std::nullopt, false, WithAccounts("locked", {"a5"}), "2026-02");
  PutResource(kRs, "locked", "a5");
  PutResource(kRs, "default", "a1");
  Clock december = [] { return At(2026, 12); };
  ASSERT_TRUE(MigrateMappingLocks(*nurv, kU, kD, kRs, december));
  auto months = ListMappingMonths(*nurv, kU, kD, kRs);
  ASSERT_TRUE(months);
  ASSERT_EQ(months->size(), 26u);
  EXPECT_EQ(months->front().Month, "2024-01");
  EXPECT_EQ(months->back().Month, "2026-02");
  for (const auto& m : *months) EXPECT_TRUE(m.Locked) << m.Month;
  EXPECT_EQ(Row(kRs, "2025-01")->MonthlyMapping->ListAccountIds(), std::vector<std::string>{"a5"});
  EXPECT_EQ(Row(kRs, "2024-06")->MonthlyMapping->ListAccountIds(), std::vector<std::string>{"a7"});
  EXPECT_EQ(State(kRs, "2024-06"), "exception+locked");
  auto res = db.Take<ResourceMapping>(Query().Eq("ruleset_id", kRs).Eq("month", "2024-06"));
  ASSERT_TRUE(res && res->has_value());
  EXPECT_EQ((*res)->AccountId, "a1");  // the exception reads copies of the general ones
  EXPECT_EQ(Resources(kRs, "2025-01"), 1);
  EXPECT_EQ(State(kRs, "locked"), "none");
  EXPECT_EQ(Resources(kRs, "locked"), 0);
  ASSERT_TRUE(MigrateMappingLocks(*nurv, kU, kD, kRs, december));
  EXPECT_EQ(ListMappingMonths(*nurv, kU, kD, kRs)->size(), 26u);

  PutRow("rsE", "locked", std::nullopt, false, WithAccounts("locked", {"a5"}), "");
  PutResource("rsE", "locked");
  ASSERT_TRUE(MigrateMappingLocks(*nurv, kU, kD, "rsE", december));
  EXPECT_TRUE(ListMappingMonths(*nurv, kU, kD, "rsE")->empty());
  EXPECT_EQ(Resources("rsE", "locked"), 0);
}

TEST_F(AllocPg, KeepOneRulesetAndHelpers) {
  Domain d;
  d.UserId = kU;
  d.Id = kD;
  for (int i = 1; i <= 3; ++i) {
    Ruleset rs;
    rs.Id = "rs" + std::to_string(i);
    rs.UpdateTime = At(2025, i);
    d.RulesetById[rs.Id] = rs;
    PutRow(rs.Id, "default", std::nullopt, false, WithAccounts("default", {"a1"}));
    PutResource(rs.Id, "default");
  }
  ASSERT_TRUE(CreateDomain(*nurv, d));
  ASSERT_TRUE(KeepOneRuleset(*nurv, d));
  EXPECT_EQ(d.RulesetById.size(), 1u);
  auto back = GetDomainById(*nurv, kU, kD);
  ASSERT_TRUE(back && back->has_value());
  ASSERT_EQ((*back)->RulesetById.size(), 1u);
  EXPECT_TRUE((*back)->RulesetById.contains("rs3"));
  EXPECT_EQ(State("rs1", "default") + State("rs2", "default"), "nonenone");
  EXPECT_EQ(Resources("rs1", "default") + Resources("rs2", "default"), 0);
  EXPECT_EQ(State("rs3", "default"), "");

  EXPECT_EQ(monthsBetween("2025-11", "2026-02"), (std::vector<std::string>{"2025-12", "2026-01", "2026-02"}));
  EXPECT_TRUE(monthsBetween("2025-11", "").empty());
  EXPECT_TRUE(monthsBetween("2025-11", "2025-10").empty());
  EXPECT_TRUE(monthsBetween("bad", "2026-01").empty());
  EXPECT_EQ(monthsBetween("2000-01", "9999-12").size(), 1200u);
  EXPECT_TRUE(sameMapping(WithAccounts("2025-01", {"a"}), WithAccounts("2025-02", {"a"})));
  EXPECT_FALSE(sameMapping(WithAccounts("", {"a"}), WithAccounts("", {"a"}, "region")));
}

}  // namespace
}  // namespace nurv::base
