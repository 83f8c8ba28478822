#include "excel/sheet.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv::excel {
namespace {

TEST(SheetName, Rule) {
  const std::string b28(28, 'a'), b29(29, 'a');
  const std::string zh10 = "一二三四五六七八九十";  // 30 bytes
  struct Case {
    std::string name;
    int index;
    std::string want;
  } cases[] = {
      {"a:b/c?d*e[f]", 0, "a-b-c-d-e(f)-0"},
      {"service", 3, "service-3"},
      {b28, 5, b28 + "-5"},
      {b29, 5, std::string(27, 'a') + "-5"},
      // The cut keeps whole characters: nine of them (27 bytes).
      {zh10, 1, "一二三四五六七八九-1"},
      // From index 100 on the base gives way so the name still fits.
      {b28, 100, std::string(27, 'a') + "-100"},
      {b28, 12345, std::string(25, 'a') + "-12345"},
  };
  for (const auto& c : cases) {
    const std::string got = formatSheetName(c.name, c.index);
    EXPECT_EQ(got, c.want) << c.name << " " << c.index;
    EXPECT_LE(Utf8Length(got), kMaxSheetName);
    EXPECT_EQ(CleanSheetName(got), got);
  }
}

TEST(Sheet, RowsWidthsAndLookup) {
  Workbook wb;
  wb.SetSheetName("Sheet1", "Bills");
  ASSERT_NE(wb.Find("BILLS"), nullptr);
  const auto s = newABillStyle(wb, "CNY");
  ASSERT_TRUE(addRow(wb, "bills", 1, {{s.header.baseId, "", std::string("Price")}, {s.header.baseId, "", std::string("预估增长金额")}}));
  ASSERT_TRUE(addRow(wb, "Bills", 2, {{s.base.numberId, "", int64_t{7}}, {s.base.priceId, "", 0.1234567}}));
  ASSERT_TRUE(addRow(wb, "Bills", 3, {{s.sum.stringId, "", {}}, {s.sum.priceId, "SUM(B2:B2)", 99.0}}));
  ASSERT_TRUE(fixWidth(wb, "Bills"));
  const Sheet& sheet = *wb.Find("Bills");
  EXPECT_EQ(sheet.Widths.at(1), 15);
  EXPECT_EQ(sheet.Widths.at(2), 20);
  EXPECT_EQ(std::get<int64_t>(sheet.Cells.at({2, 1}).Value), 7);
  EXPECT_DOUBLE_EQ(std::get<double>(sheet.Cells.at({2, 2}).Value), 0.123457);
  const Cell& sum = sheet.Cells.at({3, 2});
  EXPECT_EQ(sum.Formula, "SUM(B2:B2)");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(sum.Value));
  EXPECT_EQ(std::get<std::string>(sheet.Cells.at({3, 1}).Value), "");
  EXPECT_EQ(wb.StyleOf(s.base.priceId)->NumFmt, "[$¥-804]#,##0.00");
  EXPECT_EQ(wb.StyleOf(s.base.percentId)->NumFmtId, 10);

  ASSERT_TRUE(addRow(wb, "Bills", 4, {{0, "", std::string(300, 'x')}}));
  ASSERT_TRUE(fixWidth(wb, "Bills"));
  EXPECT_EQ(wb.Find("Bills")->Widths.at(1), 255);

  auto missing = addRow(wb, "Nope", 1, {{0, "", int64_t{1}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Code(), 1006);
}

TEST(Sheet, CurrencyRule) {
  Workbook wb;
  EXPECT_EQ(wb.StyleOf(newABillStyle(wb, "EUR").base.amountId)->NumFmt, "[$$-45C]#,##0.00");
  const auto eur = newAUBillStyle(wb, "EUR");
  EXPECT_EQ(eur.base.amountId, 0);
  EXPECT_EQ(eur.sum.amountId, 0);
  EXPECT_EQ(wb.StyleOf(newAUBillStyle(wb, "USD").sum.amountId)->Fill, "#cfe2f3");
  EXPECT_EQ(wb.StyleOf(newAUsageStyle(wb, "CNY").base.usagePriceId)->NumFmt, "[$¥-804]#,##0.000000");
}

}  // namespace
}  // namespace nurv::excel
