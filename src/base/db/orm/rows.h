// Rows: the result of one statement, every cell in PostgreSQL's text form.
//
// Cheap to copy (copies share the result); read-only and safe to read from
// several threads. Row and column indexes are zero-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::base {

class Rows {
 public:
  Rows() = default;

  size_t size() const;
  bool empty() const { return size() == 0; }
  int Columns() const;
  std::string_view ColumnName(int col) const;
  // -1 when no column has that name.
  int ColumnIndex(std::string_view name) const;

  bool IsNull(size_t row, int col) const;
  // The cell's text; empty for NULL. Valid while any copy of these Rows lives.
  std::string_view Text(size_t row, int col) const;
  // Cell read as an integer; NULL reads as 0.
  Result<int64_t> Int(size_t row, int col) const;

  // Rows changed by an INSERT, UPDATE or DELETE, or returned by a query.
  int64_t Affected() const;

  struct Impl;
  explicit Rows(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

 private:
  std::shared_ptr<const Impl> impl_;
};

}  // namespace nurv::base
