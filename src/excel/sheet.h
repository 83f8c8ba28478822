// What every bill sheet writer shares: the cell record and the row writer,
// the column-width rule, the sheet-name rule, the palette of cell styles and
// the style sets each family of sheets registers, and the currency rule that
// picks their money formats.
//
// Thread safety: the palette is built once and only read; a workbook belongs
// to one request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "excel/workbook.h"

namespace nurv::excel {

// One cell to write: a formula, when set, is written instead of the value.
struct SheetCell {
  int StyleId = 0;
  std::string Formula;
  CellValue Value;
};
using SheetRow = std::vector<SheetCell>;

// The name of a sheet named from data: at most 28 bytes kept (else 27, cut
// at a whole character and shortened further so that "-<index>" fits in 31
// characters), then "-<index>", then ":", "\", "/", "?", "*" made "-", "["
// "(" and "]" ")".
std::string formatSheetName(std::string_view name, int index);

// Writes the row at the 1-based row number, cell p in column p; every cell
// gets its style; numbers are rounded to 6 decimals. The first failure stops
// the row (code 1006); cells written stay.
Status addRow(Workbook& wb, std::string_view sheet, int row, const SheetRow& cells);

// Each used column's width: over its cells the largest of characters + 10
// and UTF-8 bytes + 2, at most 255.
Status fixWidth(Workbook& wb, std::string_view sheet);

// The sixteen palette entries.
enum class Palette {
  headerStyleBase,
  headerStyleGreen,
  headerStyleBlue,
  stringStyle,
  numberStyle,
  floatStyle,
  percentStyle,
  cnyStyle,
  usdStyle,
  cnyStylePrice,
  usdStylePrice,
  sumStringStyle,
  sumFloatStyle,
  sumPercentStyle,
  sumCnyStyle,
  sumUsdStyle,
};
const Style& PaletteStyle(Palette entry);

struct aBillStyle {
  struct {
    int baseId = 0, greenId = 0;
  } header;
  struct {
    int stringId = 0, numberId = 0, priceId = 0, discountId = 0, invoiceId = 0, couponId = 0, paymentId = 0,
        arrearsId = 0, percentId = 0, amountId = 0;
  } base;
  struct {
    int stringId = 0, priceId = 0, discountId = 0, invoiceId = 0, couponId = 0, paymentId = 0, arrearsId = 0,
        percentId = 0, amountId = 0;
  } sum;
};

struct aUsageStyle {
  struct {
    int baseId = 0, greenId = 0, blueId = 0;
  } header;
  struct {
    int stringId = 0, numberId = 0, priceId = 0, discountId = 0, invoiceId = 0, couponId = 0, paymentId = 0,
        arrearsId = 0, percentId = 0, amountId = 0, usagePriceId = 0;
  } base;
  struct {
    int numberId = 0, stringId = 0, priceId = 0, discountId = 0, invoiceId = 0, couponId = 0, paymentId = 0,
        arrearsId = 0, percentId = 0, amountId = 0;
  } sum;
};

// The sets of the domain-bill sheets (auBillStyle and uBillStyle alike).
struct auBillStyle {
  struct {
    int baseId = 0, greenId = 0;
  } header;
  struct {
    int stringId = 0, floatId = 0, percentId = 0, amountId = 0, numberId = 0;
  } base;
  struct {
    int stringId = 0, floatId = 0, percentId = 0, amountId = 0;
  } sum;
};
using uBillStyle = auBillStyle;

struct pBillStyle {
  struct {
    int baseId = 0, greenId = 0;
  } header;
  struct {
    int stringId = 0, floatId = 0, percentId = 0;
  } base;
  struct {
    int stringId = 0, floatId = 0, percentId = 0;
  } sum;
};

// "CNY" gives yuan formats, every other code dollar formats.
aBillStyle newABillStyle(Workbook& wb, std::string_view currency);
aUsageStyle newAUsageStyle(Workbook& wb, std::string_view currency);
// "CNY" yuan, "USD" dollar, any other code no money style (id 0).
auBillStyle newAUBillStyle(Workbook& wb, std::string_view currency);
uBillStyle newUBillStyle(Workbook& wb, std::string_view currency);
pBillStyle newPBillStyle(Workbook& wb);

}  // namespace nurv::excel
