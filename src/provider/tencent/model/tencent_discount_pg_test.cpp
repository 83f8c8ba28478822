#include "provider/tencent/model/tencent_discount.h"

#include <gtest/gtest.h>

#include "provider/common/percentage.h"
#include "testing/test_db.h"

namespace nurv::provider::tencent::model {
namespace {

using namespace provider::common;

class TencentDiscountsPg : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
    ASSERT_TRUE(db.Migrate<TencentDiscount>());
    acct.Id = "account0001";
    acct.UserId = "user0001";
    acct.Name = "main";
    acct.Type = "TencentCloud";
    other = acct;
    other.Id = "account0002";
  }
  base::AddDiscountReq Req(std::string detail) {
    base::AddDiscountReq r;
    r.Type = "PercentageStdType";
    r.Desc = "negotiated";
    r.Enabled = true;
    r.Duration = {"2024-08-01", "2024-12-31"};
    r.Detail.text = std::move(detail);
    return r;
  }
  nurv::testing::TestDatabase tdb;
  base::Db db;
  base::Account acct, other;
};

TEST_F(TencentDiscountsPg, AddRefusesBadDetailsAndStoresNothing) {
  struct Case {
    std::string type, detail;
    int64_t code;
    std::string msg;
  };
  for (const auto& c : std::vector<Case>{{"PercentageStdType", R"({"discount":1.5})", 1006, "invalid percentage discount"},
                                         {"PercentageStdType", R"({"discount":"0.8"})", 1004, ""},
                                         {"PercentageStdType", "", 1006, "invalid percentage discount"},
                                         {"Other", R"({"discount":0.8})", 1006, "unsupported discount type"}}) {
    auto r = Req(c.detail);
    r.Type = c.type;
    auto d = AddDiscount<TencentDiscount>(db, acct, r);
    ASSERT_FALSE(d) << c.detail;
    EXPECT_EQ(d.error().Code(), c.code) << c.detail;
    if (!c.msg.empty()) {
      EXPECT_EQ(d.error().PublicMsg(), c.msg);
    }
  }
  EXPECT_EQ(*db.Count<TencentDiscount>(), 0);
  for (auto f : {"1", "0"}) ASSERT_TRUE(AddDiscount<TencentDiscount>(db, acct, Req(std::string("{\"discount\":") + f + "}")));
}

TEST_F(TencentDiscountsPg, EveryStatementIsScopedToTheAccount) {
  auto a = AddDiscount<TencentDiscount>(db, acct, Req(R"({"discount":0.9})"));
  ASSERT_TRUE(a) << a.error().Text();
  EXPECT_EQ(a->D.Id.size(), 28u);
  EXPECT_TRUE(a->D.Id.starts_with("discount"));
  auto b = AddDiscount<TencentDiscount>(db, acct, Req(R"({"discount":0.8})"));
  ASSERT_TRUE(b);

  auto list = ListDiscounts<TencentDiscount>(db, acct);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  std::vector<struct base::Discount> api;
  for (const auto& r : *list) api.push_back(ToDiscount(r.D, acct));
  EXPECT_EQ(api[0].AccountName, "main");
  EXPECT_DOUBLE_EQ(DiscountFactor(api, "2024-09"), 0.9);
  EXPECT_TRUE(ListDiscounts<TencentDiscount>(db, other)->empty());

  // Another account's id is absent to every operation.
  EXPECT_EQ(GetDiscount<TencentDiscount>(db, other, a->D.Id).error().Code(), 8000);
  ASSERT_TRUE(SetDiscountEnabled<TencentDiscount>(db, other, a->D.Id, false));
  ASSERT_TRUE(RemoveDiscounts<TencentDiscount>(db, other, a->D.Id));
  EXPECT_TRUE(GetDiscount<TencentDiscount>(db, acct, a->D.Id)->D.Enabled);

  ASSERT_TRUE(SetDiscountEnabled<TencentDiscount>(db, acct, a->D.Id, false));
  api.clear();
  auto again = ListDiscounts<TencentDiscount>(db, acct);
  ASSERT_TRUE(again);
  for (const auto& r : *again) api.push_back(ToDiscount(r.D, acct));
  EXPECT_DOUBLE_EQ(DiscountFactor(api, "2024-09"), 0.8);
  ASSERT_TRUE(RemoveDiscounts<TencentDiscount>(db, acct, a->D.Id));
  ASSERT_TRUE(RemoveDiscounts<TencentDiscount>(db, acct, "discount-none"));
  EXPECT_EQ(ListDiscounts<TencentDiscount>(db, acct)->size(), 1u);
}

TEST_F(TencentDiscountsPg, UpdateChecksTheWindowAndKeepsAnEmptyDesc) {
  auto a = AddDiscount<TencentDiscount>(db, acct, Req(R"({"discount":0.9})"));
  ASSERT_TRUE(a);
  base::UpdateDiscountReq u;
  u.Id = "discount-none";
  u.Duration = {"2024-09-01", "2024-09-01"};
  EXPECT_EQ(UpdateDiscount<TencentDiscount>(db, acct, u).error().Code(), 8000);
  u.Id = a->D.Id;
  auto same = UpdateDiscount<TencentDiscount>(db, acct, u);
  ASSERT_FALSE(same);
  EXPECT_NE(same.error().Text().find("startTime is not before endTime"), std::string::npos);

  u.Duration = {"2024-09", "2024-10"};
  u.Detail.text = R"({"discount":0.5})";
  auto ok = UpdateDiscount<TencentDiscount>(db, acct, u);
  ASSERT_TRUE(ok) << ok.error().Text();
  EXPECT_EQ(ok->D.Desc, "negotiated");
  auto stored = GetDiscount<TencentDiscount>(db, acct, a->D.Id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->D.Desc, "negotiated");
  EXPECT_EQ(stored->D.Duration.Start, "2024-09");
  EXPECT_DOUBLE_EQ(*DecodePercentage(stored->D.Detail), 0.5);

  u.Detail.text = R"({"discount":2})";
  auto bad = UpdateDiscount<TencentDiscount>(db, acct, u);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().PublicMsg(), "invalid percentage discount");
}

}  // namespace
}  // namespace nurv::provider::tencent::model
