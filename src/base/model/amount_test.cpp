#include "base/model/amount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nurv::base {
namespace {

Amount A(double total, double od = 0, double sub = 0) {
  Amount a = NewAmount("CNY");
  a.Total = total;
  a.OnDemand = od;
  a.Subscription = sub;
  return a;
}

TEST(Amount, ArithmeticKeepsPartsIndependent) {
  Amount a = A(10, 4, 5);  // the total is not re-derived from the parts
  a.Overridden = true;
  Amount b = A(1, 1, 1);
  b.Currency = "USD";
  a.Add(b);
  EXPECT_EQ(a.Total, 11);
  EXPECT_EQ(a.OnDemand, 5);
  EXPECT_EQ(a.Subscription, 6);
  EXPECT_TRUE(a.Overridden);
  EXPECT_EQ(a.Currency, "CNY");
  a.Sub(b);
  a.Sub(b);
  EXPECT_EQ(a.Total, 9);
}

TEST(Amount, ScalingRoundsEachPartToSixPlaces) {
  Amount a = A(1, 1.0 / 3, -0.0000004);
  a.ApplyExchange(7.1);
  EXPECT_EQ(a.Total, 7.1);
  EXPECT_EQ(a.OnDemand, 2.366667);
  EXPECT_EQ(a.Subscription, -0.000003);
  a = A(10, 5, 5);
  a.ApplyCoverage(0.333);
  EXPECT_EQ(a.Total, 3.33);
  a.ApplyDiscount(0.8);
  EXPECT_EQ(a.Total, 2.664);

  Amount z = A(-0.0000004);
  z.Round();
  EXPECT_EQ(z.Total, 0);
  EXPECT_FALSE(std::signbit(z.Total));  // never negative zero
  Amount p = A(1.23456);
  p.RoundPrec(0);  // below 1 means 2 places
  EXPECT_EQ(p.Total, 1.23);
}

TEST(Amount, IsZero) {
  const Amount tiny = A(0.0000001);
  EXPECT_FALSE(tiny.IsZero(0));
  EXPECT_TRUE(tiny.IsZero(2));
  EXPECT_TRUE(A(0).IsZero(0));
  EXPECT_FALSE(A(0.005).IsZero(2));  // 0.005 rounds half away to 0.01
}

TEST(Bill, NewBillSerialisesWithoutPaymentEstimate) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  const std::string zero = R"({"total":0,"overridden":false,"onDemand":0,"subscription":0})";
  EXPECT_EQ(common::ToJson(b),
            R"({"granularity":"monthly","timestamp":"2024-08","currency":"CNY","noData":false,"price":)" + zero +
                R"(,"discount":{"curr":)" + zero + R"(,"prev":)" + zero + R"(},"invoice":{"curr":)" + zero +
                R"(,"prev":)" + zero + R"(,"est":)" + zero + R"(},"coupon":)" + zero + R"(,"payment":{"curr":)" +
                zero + R"(,"prev":)" + zero + R"(},"arrears":)" + zero + "}");

  // Each of these makes the payment estimate present.
  auto has_est = [](const Bill& x) {
    const std::string j = common::ToJson(x);
    const size_t payment = j.find(R"("payment":)");
    return j.substr(payment, j.find(R"("arrears":)") - payment).find(R"("est":)") != std::string::npos;
  };
  EXPECT_FALSE(has_est(b));
  EXPECT_TRUE(has_est(b.Copy()));
  Bill added = b;
  added.AddBill(NewBill("monthly", "2024-08", "CNY"));
  EXPECT_TRUE(has_est(added));
  Bill rounded = b;
  rounded.Round();
  EXPECT_TRUE(has_est(rounded));
  Bill converted = b;
  converted.ApplyExchange("USD", 1, 1);
  EXPECT_TRUE(has_est(converted));
}

TEST(Bill, AbsentPreviousValuesAreLeftOut) {
  Bill b = NewBill("daily", "2024-08-01", "USD");
  b.Discount.Prev.reset();
  b.Invoice.Prev.reset();
  b.Invoice.Est.reset();
  b.Payment.Prev.reset();
  const std::string json = common::ToJson(b);
  EXPECT_NE(json.find(R"("discount":{"curr":{)"), std::string::npos);
  EXPECT_EQ(json.find(R"("prev")"), std::string::npos);
  EXPECT_EQ(json.find(R"("est")"), std::string::npos);

  auto back = common::FromJson<Bill>(json);
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(common::ToJson(*back), json);
}

TEST(Bill, AddBillDerivesTheReceiverEstimateFirst) {
  Bill a = NewBill("monthly", "2024-08", "CNY");
  a.Payment.Curr->Total = 10;
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Payment.Curr->Total = 5;
  b.Payment.Est = A(7);
  a.AddBill(b);
  EXPECT_EQ(a.Payment.Curr->Total, 15);
  EXPECT_EQ(a.Payment.Est->Total, 17);  // own current 10 + the other's estimate 7
  EXPECT_EQ(b.Payment.Est->Total, 7);
}

TEST(Bill, SubAndCopy) {
  Bill a = NewBill("monthly", "2024-08", "CNY");
  a.Invoice.Curr->Total = 10;
  a.Payment.Curr->Total = 9;
  Bill b = NewBill("monthly", "2024-07", "USD");
  b.Invoice.Curr->Total = 4;
  b.Payment.Est = A(3);
  Bill d = a.Sub(b);
  EXPECT_EQ(d.Timestamp, "2024-08");
  EXPECT_EQ(d.Currency, "CNY");
  EXPECT_EQ(d.Invoice.Curr->Total, 6);
  EXPECT_EQ(d.Payment.Est->Total, 6);  // 9 (derived) - 3
  EXPECT_FALSE(a.Payment.Est.has_value());

  Bill c = a.Copy();
  EXPECT_EQ(c.Payment.Est->Total, 9);
  c.Invoice.Curr->Total = 1;
  EXPECT_EQ(a.Invoice.Curr->Total, 10);
}

TEST(Bill, ApplyExchangeUsesLastMonthForPreviousValues) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Invoice.Curr->Total = 10;
  b.Invoice.Prev->Total = 10;
  b.Discount.Prev->Total = 1;
  b.Payment.Prev->Total = 2;
  b.Price->Total = 1;
  b.ApplyExchange("USD", 7.1, 7.2);
  EXPECT_EQ(b.Currency, "USD");
  EXPECT_EQ(b.Invoice.Curr->Total, 71);
  EXPECT_EQ(b.Invoice.Prev->Total, 72);
  EXPECT_EQ(b.Discount.Prev->Total, 7.2);
  EXPECT_EQ(b.Payment.Prev->Total, 14.4);
  EXPECT_EQ(b.Price->Total, 7.1);
  EXPECT_EQ(b.Invoice.Curr->Currency, "CNY");  // each amount keeps its own
}

TEST(Bill, ApplyLastAndCoverage) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.ApplyLast(nullptr);
  EXPECT_EQ(b.Invoice.Prev->Total, 0);
  Bill last = NewBill("monthly", "2024-07", "CNY");
  last.Invoice.Curr->Total = 3;
  last.Payment.Curr->Total = 4;
  last.Discount.Curr->Total = 5;
  b.ApplyLast(&last);
  EXPECT_EQ(b.Invoice.Prev->Total, 3);
  EXPECT_EQ(b.Payment.Prev->Total, 4);
  EXPECT_EQ(b.Discount.Prev->Total, 5);
  b.ApplyCoverage(0.5);
  EXPECT_EQ(b.Payment.Prev->Total, 2);
  EXPECT_TRUE(b.Payment.Est.has_value());
  b.ApplyLastWithZero();
  EXPECT_EQ(b.Payment.Prev->Total, 0);
}

TEST(Bill, DiscountRate) {
  struct Case {
    double price, invoice;
    double rate;
    std::string text;
  } cases[] = {
      {0, 10, 1, "N/A"},         {100, 100, 1, "N/A"},     {100, 0, 1, "N/A"},
      {100, 80, 0.8, "80.00%"},  {100, -80, 0.8, "80.00%"}, {100, 120, 1, "N/A"},
      {3, 1, 0.3333, "33.33%"},
  };
  for (const auto& c : cases) {
    Bill b = NewBill("monthly", "2024-08", "CNY");
    b.Price->Total = c.price;
    b.Invoice.Curr->Total = c.invoice;
    EXPECT_EQ(b.DisRateForBill(), c.rate) << c.price << " " << c.invoice;
    EXPECT_EQ(b.DisRateStringForBill(), c.text) << c.price << " " << c.invoice;
  }
}

TEST(Bill, ChangeAmountsAndRates) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Invoice.Curr->Total = 0.3;
  b.Invoice.Prev->Total = 0.1;
  b.Invoice.Curr->OnDemand = 0.2;
  b.Payment.Curr->Total = 150;
  b.Payment.Prev->Total = 100;
  EXPECT_EQ(b.ChangeAmountInvoice().String(), "0.2");  // exact: no 0.19999999999999998
  EXPECT_EQ(b.ChangeAmountInvoiceOnDemand().String(), "0.2");
  EXPECT_EQ(b.ChangeAmountPayment().String(), "50");
  EXPECT_EQ(b.ChangeRatePaymentAsString(), "50.00%");
  b.Payment.Curr->Total = 75;
  EXPECT_EQ(b.ChangeRatePaymentAsString(), "-25.00%");
  b.Payment.Prev->Total = 0;
  b.Payment.Curr->Total = 10;
  EXPECT_EQ(b.ChangeRatePaymentAsString(), "&#8734;");
  b.Payment.Curr->Total = 0;
  EXPECT_EQ(b.ChangeRatePaymentAsString(), "&#8734;");
}

TEST(Bill, IsZeroLooksOnlyAtInvoicePaymentAndEstimates) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Price->Total = 100;
  b.Coupon->Total = 5;
  b.Invoice.Prev->Total = 7;
  EXPECT_TRUE(b.IsZero());
  b.Invoice.Est->Total = 0.006;
  EXPECT_FALSE(b.IsZero());
  EXPECT_TRUE(b.IsZeroAtPrecision(1));  // 0.006 at 1 place is 0.0
  b.Invoice.Est->Total = 0;
  b.Payment.Est = A(0.01);
  EXPECT_FALSE(b.IsZero());
}

TEST(Bill, SlimView) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Price->Total = 0.004;
  b.Invoice.Curr->Total = 1;
  b.Payment.Curr->Total = 2;
  BillSlim s = b.ToSlim();
  EXPECT_EQ(s.DiscountRate, "");  // the price is 0.00 at 2 places
  EXPECT_FALSE(s.Arrears.has_value());
  EXPECT_EQ(s.Payment.Est->Total, 2);
  EXPECT_FALSE(b.Payment.Est.has_value());  // the derived estimate is not stored
  const std::string json = common::ToJson(s);
  EXPECT_NE(json.find(R"("arrears":null,"discountRate":"","invoiceAnomaly":1})"), std::string::npos) << json;

  b.Price->Total = 100;
  b.Invoice.Curr->Total = 125;  // no cap at 100% and no absolute value
  EXPECT_EQ(b.ToSlim().DiscountRate, "125.00%");
  b.Invoice.Curr->Total = -80;
  EXPECT_EQ(b.ToSlim().DiscountRate, "-80.00%");
}

TEST(Bill, AssistantViewAndBillTypes) {
  Bill b = NewBill("monthly", "2024-08", "CNY");
  b.Price->Total = 100.126;
  b.Invoice.Curr->Total = 80.004;
  b.Invoice.Prev->Total = 70;
  b.Payment.Curr->Total = 60;
  b.Payment.Prev->Total = 50;
  b.Discount.Curr->Total = 20;
  b.Discount.Prev->Total = 30;
  b.Coupon->Total = 5;
  BillAI ai = b.ToBillAI();
  EXPECT_EQ(ai.Price, 100.13);
  EXPECT_EQ(ai.InvoiceCurrent, 80);
  EXPECT_EQ(ai.DiscountRate, 0.799);
  EXPECT_EQ(common::ToJson(ai),
            R"({"price":100.13,"invoiceCurrent":80,"invoicePrevious":70,"invoiceEstimated":0,"coupon":5,)"
            R"("paymentCurrent":60,"paymentPrevious":50,"discountRate":0.799})");

  using P = std::pair<double, double>;
  EXPECT_EQ(b.GetByBillType("invoice"), P(70, 80.004));
  EXPECT_EQ(b.GetByBillType("payment"), P(50, 60));
  EXPECT_EQ(b.GetByBillType("discount"), P(30, 20));
  EXPECT_EQ(b.GetByBillType("price"), P(100.126, 0));
  EXPECT_EQ(b.GetByBillType("coupon"), P(0, 5));
  EXPECT_EQ(b.GetByBillType("arrears"), P(0, 0));
  EXPECT_EQ(b.GetByBillType("Invoice"), P(0, 0));
}

}  // namespace
}  // namespace nurv::base
