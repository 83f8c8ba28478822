#include "excel/workbook.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "error/nerr.h"

namespace nurv::excel {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

Error Failure(std::string text) { return nerr::Wrap(Error::Plain(std::move(text))); }

std::string Text(const CellValue& v) {
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return s; }
  } visit;
  return std::visit(visit, v);
}

}  // namespace

size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string_view Utf8Prefix(std::string_view text, size_t n) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == n) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string CleanSheetName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (std::string_view(":\\/?*[]").find(c) == std::string_view::npos) out.push_back(c);
  }
  return std::string(Utf8Prefix(out, kMaxSheetName));
}

std::string ColumnName(int col) {
  if (col < 1 || col > kMaxColumns) return {};
  std::string out;
  for (; col > 0; col = (col - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (col - 1) % 26));
  return out;
}

Result<std::string> CellName(int col, int row) {
  if (col < 1 || col > kMaxColumns || row < 1 || row > 1048576) {
    return Fail(Failure(fmt::format("invalid cell coordinates ({}, {})", col, row)));
  }
  return ColumnName(col) + std::to_string(row);
}

Workbook::Workbook() { sheets_.push_back(Sheet{"Sheet1", {}, {}}); }

Sheet* Workbook::Find(std::string_view name) {
  const std::string want = Lower(name);
  for (auto& s : sheets_) {
    if (Lower(s.Name) == want) return &s;
  }
  return nullptr;
}

int Workbook::NewSheet(std::string_view name) {
  const std::string stored = CleanSheetName(name);
  if (Sheet* s = Find(stored)) return static_cast<int>(s - sheets_.data());
  sheets_.push_back(Sheet{stored, {}, {}});
  return static_cast<int>(sheets_.size()) - 1;
}

void Workbook::SetSheetName(std::string_view from, std::string_view to) {
  if (Sheet* s = Find(from)) s->Name = CleanSheetName(to);
}

int Workbook::NewStyle(const Style& style) {
  auto it = std::find(styles_.begin(), styles_.end(), style);
  if (it != styles_.end()) return static_cast<int>(it - styles_.begin()) + 1;
  styles_.push_back(style);
  return static_cast<int>(styles_.size());
}

const Style* Workbook::StyleOf(int id) const {
  if (id < 1 || id > static_cast<int>(styles_.size())) return nullptr;
  return &styles_[static_cast<size_t>(id) - 1];
}

Status Workbook::SetCell(std::string_view sheet, int row, int col, Cell cell) {
  Sheet* s = Find(sheet);
  if (s == nullptr) return Fail(Failure(fmt::format("sheet {} does not exist", sheet)));
  if (auto name = CellName(col, row); !name) return Fail(name.error());
  s->Cells[{row, col}] = std::move(cell);
  return Ok();
}

Result<std::vector<std::vector<std::string>>> Workbook::GetCols(std::string_view sheet) {
  Sheet* s = Find(sheet);
  if (s == nullptr) return Fail(Failure(fmt::format("sheet {} does not exist", sheet)));
  std::vector<std::vector<std::string>> cols;
  for (const auto& [at, cell] : s->Cells) {
    const auto col = static_cast<size_t>(at.second);
    if (cols.size() < col) cols.resize(col);
    auto& column = cols[col - 1];
    const auto row = static_cast<size_t>(at.first);
    if (column.size() < row) column.resize(row);
    column[row - 1] = cell.Formula.empty() ? Text(cell.Value) : std::string();
  }
  return cols;
}

Status Workbook::SetColWidth(std::string_view sheet, int col, double width) {
  Sheet* s = Find(sheet);
  if (s == nullptr) return Fail(Failure(fmt::format("sheet {} does not exist", sheet)));
  if (ColumnName(col).empty()) return Fail(Failure(fmt::format("invalid column {}", col)));
  s->Widths[col] = width;
  return Ok();
}

}  // namespace nurv::excel
