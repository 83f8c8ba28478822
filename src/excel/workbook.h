// An in-memory workbook for the bill downloads: sheets found by name without
// regard to case, a style registry, cells holding a value or a formula, and
// the read-back the column-width rule needs. Sheet names are fixed only when
// the file is written, so "Sheet1" can still be renamed.
//
// Thread safety: none; a workbook belongs to the request that builds it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/error.h"

namespace nurv::excel {

inline constexpr int kMaxColumns = 16384;
inline constexpr size_t kMaxSheetName = 31;

struct Style {
  std::string FontFamily;
  double FontSize = 0;
  int Border = 0;           // left, top, bottom and right alike
  std::string Fill;         // solid fill colour "#RRGGBB"; empty for none
  std::string Horizontal;   // "center", "right" or empty
  int NumFmtId = 0;         // a built-in number format
  std::string NumFmt;       // a custom number format code; wins over NumFmtId
  bool operator==(const Style&) const = default;
};

// What a cell holds: nothing, a boolean, an integer, a number or text.
using CellValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

struct Cell {
  int StyleId = 0;
  std::string Formula;  // without "="; no cached result
  CellValue Value;
};

struct Sheet {
  std::string Name;
  std::map<std::pair<int, int>, Cell> Cells;  // (row, column), both from 1
  std::map<int, double> Widths;               // column -> width in characters
};

class Workbook {
 public:
  // A new workbook holds one sheet "Sheet1".
  Workbook();

  // The index of the sheet of that name (compared without regard to case),
  // created when missing. A name over 31 characters or holding one of
  // : \ / ? * [ ] is stored with those dropped and cut to 31 characters.
  int NewSheet(std::string_view name);
  // Renaming a sheet that does not exist does nothing.
  void SetSheetName(std::string_view from, std::string_view to);
  void SetActiveSheet(int index) { active_ = index; }
  int ActiveSheet() const { return active_; }
  // Null when there is no sheet of that name.
  Sheet* Find(std::string_view name);
  const std::vector<Sheet>& Sheets() const { return sheets_; }

  // The id of the style, registering it on first use; 0 is the default.
  int NewStyle(const Style& style);
  const Style* StyleOf(int id) const;

  // Cell writes; 1006 for a missing sheet or coordinates out of range.
  Status SetCell(std::string_view sheet, int row, int col, Cell cell);
  // Every used column (1, 2, ...) as its cells' texts; formula cells read empty.
  Result<std::vector<std::vector<std::string>>> GetCols(std::string_view sheet);
  Status SetColWidth(std::string_view sheet, int col, double width);

 private:
  std::vector<Sheet> sheets_;
  std::vector<Style> styles_;  // id = position + 1
  int active_ = 0;
};

// "A", "AB"; empty for a column out of range.
std::string ColumnName(int col);
// "AB12"; 1006 for coordinates out of range.
Result<std::string> CellName(int col, int row);
// The stored form of a sheet name (see Workbook::NewSheet).
std::string CleanSheetName(std::string_view name);
// The first `n` characters of UTF-8 text (never a part of one).
std::string_view Utf8Prefix(std::string_view text, size_t n);
size_t Utf8Length(std::string_view text);

}  // namespace nurv::excel
