#include "provider/common/percentage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/contract/charge_item.h"
#include "base/contract/rbill.h"
#include "base/contract/usage.h"
#include "base/model/abill.h"

namespace nurv::provider::common {
namespace {

struct base::Discount Pct(double f, std::string start, std::string end, bool enabled = true) {
  struct base::Discount d;
  d.Enabled = enabled;
  d.Type = std::string(kPercentageStdType);
  d.Duration.Start = std::move(start);
  d.Duration.End = std::move(end);
  d.Detail.text = "{\"discount\":" + std::to_string(f) + "}";
  return d;
}

base::Amount Amt(double v) {
  base::Amount a = base::NewAmount("CNY");
  a.Total = v;
  a.OnDemand = v;
  return a;
}

base::Bill MonthBill(std::string ts) {
  base::Bill b;
  b.Granularity = "monthly";
  b.Timestamp = std::move(ts);
  b.Price = Amt(100);
  b.Discount.Curr = Amt(20);
  b.Invoice.Curr = Amt(80);
  b.Invoice.Prev = Amt(70);
  b.Invoice.Est = Amt(90);
  b.Coupon = Amt(-10);
  b.Payment.Curr = Amt(50);
  b.Payment.Prev = Amt(40);
  b.Arrears = Amt(5);
  return b;
}

TEST(PercentageDetail, DecodesOnlyANumberAndRefusesAMissingFactor) {
  struct Case {
    std::string detail;
    bool ok;
    double factor;
    int64_t check_code;  // of CheckPercentageDetail; 0: accepted
  };
  std::vector<Case> cases = {
      {R"({"discount":0.8})", true, 0.8, 0},
      {R"({"Discount":1,"other":"x"})", true, 1, 0},
      {R"({"discount":0})", true, 0, 0},
      {R"({"discount":1.5})", true, 1.5, 1006},
      {R"({"discount":-0.1})", true, -0.1, 1006},
      {R"({"discount":"0.8"})", false, 0, 1004},
      {R"({})", false, 0, 1006},
      {R"({"discount":null})", false, 0, 1006},
      {"", false, 0, 1006},
      {"null", false, 0, 1006},
      {"[0.8]", false, 0, 1004},
  };
  for (const auto& c : cases) {
    auto f = DecodePercentage({c.detail});
    EXPECT_EQ(f.has_value(), c.ok) << c.detail;
    if (f) {
      EXPECT_DOUBLE_EQ(*f, c.factor) << c.detail;
    }
    auto k = CheckPercentageDetail({c.detail});
    if (c.check_code == 0) {
      EXPECT_TRUE(k) << c.detail;
    } else {
      ASSERT_FALSE(k) << c.detail;
      EXPECT_EQ(k.error().Code(), c.check_code) << c.detail;
      if (c.check_code == 1006) {
        EXPECT_EQ(k.error().PublicMsg(), "invalid percentage discount");
      }
    }
  }
}

TEST(PercentageWindow, MonthCutAndInclusiveEnds) {
  struct Case {
    std::string start, end, ts;
    bool covered;
  };
  std::vector<Case> cases = {
      {"2024-08", "2024-10", "2024-10-31", true},
      {"2024-08-01", "2024-10-01", "2024-10-15", false},
      {"2024-08-15", "2024-12-31", "2024-08", false},
      {"2024-08-01", "2024-12-31", "2024-08", true},
      {"2024-08-01", "2024-12-31", "2024-12-31", true},
      {"bad", "2024-12-31", "2001-01", true},
      {"2024-08-01", "bad", "2024-09", false},
  };
  for (const auto& c : cases) {
    struct base::Discount d = Pct(0.5, c.start, c.end);
    EXPECT_EQ(WindowCovers(d.Duration, c.ts), c.covered) << c.start << ".." << c.end << " " << c.ts;
  }
  std::vector<struct base::Discount> list = {Pct(0.7, "2024-01-01", "2024-12-31", false), Pct(0.9, "2024-01-01", "2024-12-31"),
                                      Pct(0.8, "2024-01-01", "2024-12-31")};
  EXPECT_DOUBLE_EQ(DiscountFactor(list, "2024-05"), 0.9);
  EXPECT_DOUBLE_EQ(DiscountFactor(list, "2025-05"), -1);
  EXPECT_DOUBLE_EQ(DiscountFactor({list[0]}, "2024-05"), -1);
}

TEST(PercentageApply, ScalesBillFiguresButNotPriceOrDiscount) {
  base::ABill a;
  a.Bill = MonthBill("2024-08");
  base::ABillGroup g;
  g.Bill = MonthBill("2024-08");
  g.Rows = base::ABillGroupRowList{};
  base::ABillGroupRow row;
  row.Bill = MonthBill("2024-08");
  g.Rows->push_back(row);
  a.Groups.push_back(g);

  // The window leaves out 2024-07: previous-month figures stay.
  ApplyDiscountToABill(Pct(0.8, "2024-08-01", "2024-12-31"), a);
  for (const base::Bill* b : {&a.Bill, &a.Groups[0].Bill, &(*a.Groups[0].Rows)[0].Bill}) {
    EXPECT_DOUBLE_EQ(b->Invoice.Curr->Total, 64);
    EXPECT_DOUBLE_EQ(b->Invoice.Est->Total, 72);
    EXPECT_DOUBLE_EQ(b->Coupon->Total, -8);
    EXPECT_DOUBLE_EQ(b->Payment.Curr->Total, 40);
    EXPECT_DOUBLE_EQ(b->Arrears->Total, 4);
    EXPECT_DOUBLE_EQ(b->Price->Total, 100);
    EXPECT_DOUBLE_EQ(b->Discount.Curr->Total, 20);
    EXPECT_DOUBLE_EQ(b->Invoice.Prev->Total, 70);
    EXPECT_DOUBLE_EQ(b->Payment.Prev->Total, 40);
  }
  // Two discounts multiply: 0.8 then 0.9 of 80 is 57.6 (0.72 of it).
  base::ABill two;
  two.Bill = MonthBill("2024-08");
  ApplyDiscountToABill(Pct(0.9, "2024-07-01", "2024-12-31"), two);
  ApplyDiscountToABill(Pct(0.8, "2024-07-01", "2024-12-31"), two);
  EXPECT_DOUBLE_EQ(two.Bill.Invoice.Curr->Total, 57.6);
  EXPECT_DOUBLE_EQ(two.Bill.Invoice.Prev->Total, 70 * 0.72);
  EXPECT_DOUBLE_EQ(two.Bill.Payment.Prev->Total, 40 * 0.72);

  // Disabled, another type, an undecodable detail or a window that starts
  // mid-month change nothing.
  struct base::Discount other = Pct(0.5, "2024-01-01", "2024-12-31");
  other.Type = "Other";
  struct base::Discount broken = Pct(0.5, "2024-01-01", "2024-12-31");
  broken.Detail.text = R"({"discount":"0.5"})";
  for (const auto& d : {Pct(0.5, "2024-01-01", "2024-12-31", false), other, broken, Pct(0.5, "2024-08-15", "2024-12-31")}) {
    base::ABill same;
    same.Bill = MonthBill("2024-08");
    ApplyDiscountToABill(d, same);
    EXPECT_DOUBLE_EQ(same.Bill.Invoice.Curr->Total, 80);
  }

  // A factor of 0 leaves no negative zero; an absent estimate stays absent.
  base::ABill zero;
  zero.Bill = MonthBill("2024-08");
  zero.Bill.Payment.Est.reset();
  ApplyDiscountToABill(Pct(0, "2024-01-01", "2024-12-31"), zero);
  EXPECT_FALSE(std::signbit(zero.Bill.Coupon->Total));
  EXPECT_EQ(zero.Bill.Coupon->Total, 0);
  EXPECT_FALSE(zero.Bill.Payment.Est);
}

TEST(PercentageApply, OrdersScaleInvoiceOnlyAndCompactBillsIgnoreTheWindow) {
  base::RBill r;
  r.Bill = MonthBill("2024-08");
  r.OrderList = {{"new", 10, 10, 1}};
  auto item = std::make_shared<base::ChargeItem>();
  item->Bill = MonthBill("2024-08");
  r.ChargeItems.push_back(item);
  ApplyDiscountToRBill(Pct(0.5, "2024-08", "2024-09"), r);
  EXPECT_DOUBLE_EQ(r.OrderList[0].Invoice, 5);
  EXPECT_DOUBLE_EQ(r.OrderList[0].Payment, 10);
  EXPECT_DOUBLE_EQ(item->Bill.Invoice.Curr->Total, 40);

  base::RBillSimple s;
  s.Payment = 33.3;
  ApplyDiscountToRSimple(Pct(0.3, "2001-01-01", "2001-12-31"), s);
  EXPECT_DOUBLE_EQ(s.Payment, 9.99);

  base::Usage u;
  u.Timestamp = "2024-10-31";
  auto svc = std::make_shared<base::UsageByService>();
  svc->Bill = MonthBill("2024-10-31");
  svc->OrderList = {{"renew", 3, 3, 1}};
  u.ByService.push_back(svc);
  ApplyDiscountToUsage(Pct(0.5, "2024-08", "2024-10"), u);
  EXPECT_DOUBLE_EQ(svc->Bill.Invoice.Curr->Total, 40);
  EXPECT_DOUBLE_EQ(svc->OrderList[0].Invoice, 1.5);
}

}  // namespace
}  // namespace nurv::provider::common
