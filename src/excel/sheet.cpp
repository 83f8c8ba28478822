#include "excel/sheet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace nurv::excel {

namespace {

constexpr std::string_view kCnyFmt = "[$¥-804]#,##0.00";
constexpr std::string_view kUsdFmt = "[$$-45C]#,##0.00";
constexpr std::string_view kCnyPriceFmt = "[$¥-804]#,##0.000000";
constexpr std::string_view kUsdPriceFmt = "[$$-45C]#,##0.000000";
constexpr std::string_view kSumFill = "#cfe2f3";

Style Entry(std::string_view fill, std::string_view horizontal, int num_fmt_id, std::string_view num_fmt) {
  return Style{"Microsoft Yahei", 14, 1, std::string(fill), std::string(horizontal), num_fmt_id, std::string(num_fmt)};
}

const std::array<Style, 16>& Entries() {
  static const std::array<Style, 16> entries{
      Entry("#F68B3D", "center", 0, ""),  // headerStyleBase
      Entry("#bed190", "center", 0, ""),  // headerStyleGreen
      Entry("#b6c4f0", "center", 0, ""),  // headerStyleBlue
      Entry("", "right", 0, ""),          // stringStyle
      Entry("", "right", 0, ""),          // numberStyle
      Entry("", "right", 2, ""),          // floatStyle
      Entry("", "right", 10, ""),         // percentStyle
      Entry("", "right", 0, kCnyFmt),     // cnyStyle
      Entry("", "right", 0, kUsdFmt),     // usdStyle
      Entry("", "right", 0, kCnyPriceFmt),
      Entry("", "right", 0, kUsdPriceFmt),
      Entry(kSumFill, "right", 2, ""),    // sumStringStyle
      Entry(kSumFill, "right", 0, ""),    // sumFloatStyle
      Entry(kSumFill, "right", 10, ""),   // sumPercentStyle
      Entry(kSumFill, "right", 0, kCnyFmt),
      Entry(kSumFill, "right", 0, kUsdFmt),
  };
  return entries;
}

int Reg(Workbook& wb, Palette entry) { return wb.NewStyle(PaletteStyle(entry)); }

// The money entries of a set: body, sum and unit price; 0 for none.
struct Money {
  int body = 0, sum = 0, price = 0;
};

Money CnyOrUsd(Workbook& wb, std::string_view currency) {
  if (currency == "CNY") {
    return {Reg(wb, Palette::cnyStyle), Reg(wb, Palette::sumCnyStyle), Reg(wb, Palette::cnyStylePrice)};
  }
  return {Reg(wb, Palette::usdStyle), Reg(wb, Palette::sumUsdStyle), Reg(wb, Palette::usdStylePrice)};
}

}  // namespace

const Style& PaletteStyle(Palette entry) { return Entries()[static_cast<size_t>(entry)]; }

std::string formatSheetName(std::string_view name, int index) {
  const std::string suffix = fmt::format("-{}", index);
  std::string_view base = name;
  if (base.size() > 28) {
    // Cut at 27 bytes, back to the last whole character.
    size_t cut = 27;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base = base.substr(0, cut);
  }
  // The index must fit within the 31 characters a sheet name may have.
  const size_t room = kMaxSheetName > suffix.size() ? kMaxSheetName - suffix.size() : 0;
  if (Utf8Length(base) > room) base = Utf8Prefix(base, room);
  std::string out = std::string(base) + suffix;
  for (char& c : out) {
    if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*') c = '-';
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  return out;
}

Status addRow(Workbook& wb, std::string_view sheet, int row, const SheetRow& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    const SheetCell& in = cells[i];
    Cell cell;
    cell.StyleId = in.StyleId;
    if (!in.Formula.empty()) {
      cell.Formula = in.Formula;
    } else if (const double* d = std::get_if<double>(&in.Value)) {
      cell.Value = std::round(*d * 1e6) / 1e6;
    } else if (std::holds_alternative<std::monostate>(in.Value)) {
      cell.Value = std::string();
    } else {
      cell.Value = in.Value;
    }
    if (auto st = wb.SetCell(sheet, row, static_cast<int>(i) + 1, std::move(cell)); !st) return st;
  }
  return Ok();
}

Status fixWidth(Workbook& wb, std::string_view sheet) {
  auto cols = wb.GetCols(sheet);
  if (!cols) return Fail(cols.error());
  for (size_t i = 0; i < cols->size(); ++i) {
    size_t width = 0;
    for (const auto& text : (*cols)[i]) width = std::max({width, Utf8Length(text) + 10, text.size() + 2});
    width = std::min<size_t>(width, 255);
    if (auto st = wb.SetColWidth(sheet, static_cast<int>(i) + 1, static_cast<double>(width)); !st) return st;
  }
  return Ok();
}

aBillStyle newABillStyle(Workbook& wb, std::string_view currency) {
  aBillStyle s;
  s.header.baseId = Reg(wb, Palette::headerStyleBase);
  s.header.greenId = Reg(wb, Palette::headerStyleGreen);
  const Money m = CnyOrUsd(wb, currency);
  const int percent = Reg(wb, Palette::percentStyle);
  s.base = {Reg(wb, Palette::stringStyle), Reg(wb, Palette::numberStyle), m.body, percent, m.body, m.body, m.body,
            m.body, percent, m.body};
  const int sum_percent = Reg(wb, Palette::sumPercentStyle);
  s.sum = {Reg(wb, Palette::sumStringStyle), m.sum, sum_percent, m.sum, m.sum, m.sum, m.sum, sum_percent, m.sum};
  return s;
}

aUsageStyle newAUsageStyle(Workbook& wb, std::string_view currency) {
  const aBillStyle b = newABillStyle(wb, currency);
  aUsageStyle s;
  s.header = {b.header.baseId, b.header.greenId, Reg(wb, Palette::headerStyleBlue)};
  s.base = {b.base.stringId, b.base.numberId, b.base.priceId, b.base.discountId, b.base.invoiceId, b.base.couponId,
            b.base.paymentId, b.base.arrearsId, b.base.percentId, b.base.amountId, CnyOrUsd(wb, currency).price};
  s.sum = {Reg(wb, Palette::sumFloatStyle), b.sum.stringId, b.sum.priceId, b.sum.discountId, b.sum.invoiceId,
           b.sum.couponId, b.sum.paymentId, b.sum.arrearsId, b.sum.percentId, b.sum.amountId};
  return s;
}

auBillStyle newAUBillStyle(Workbook& wb, std::string_view currency) {
  auBillStyle s;
  s.header = {Reg(wb, Palette::headerStyleBase), Reg(wb, Palette::headerStyleGreen)};
  Money m;
  if (currency == "CNY" || currency == "USD") m = CnyOrUsd(wb, currency);
  s.base = {Reg(wb, Palette::stringStyle), Reg(wb, Palette::floatStyle), Reg(wb, Palette::percentStyle), m.body,
            Reg(wb, Palette::numberStyle)};
  s.sum = {Reg(wb, Palette::sumStringStyle), Reg(wb, Palette::sumFloatStyle), Reg(wb, Palette::sumPercentStyle), m.sum};
  return s;
}

uBillStyle newUBillStyle(Workbook& wb, std::string_view currency) { return newAUBillStyle(wb, currency); }

pBillStyle newPBillStyle(Workbook& wb) {
  pBillStyle s;
  s.header = {Reg(wb, Palette::headerStyleBase), Reg(wb, Palette::headerStyleGreen)};
  s.base = {Reg(wb, Palette::stringStyle), Reg(wb, Palette::floatStyle), Reg(wb, Palette::percentStyle)};
  s.sum = {Reg(wb, Palette::sumStringStyle), Reg(wb, Palette::sumFloatStyle), Reg(wb, Palette::sumPercentStyle)};
  return s;
}

}  // namespace nurv::excel
