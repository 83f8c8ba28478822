// The fixed registry of the providers' resource-bill tables (one table per
// provider database, one row per resource, account, granularity and
// timestamp) and the resource-top indexes every registered table carries.
//
// Payment and Invoice are SQL expressions over a table's own columns; they
// are program text, so they are held as literals and reach statements only
// from here.
//
// Everything here is constant data and pure functions: safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/sql.h"

namespace nurv::rbill {

struct Config {
  std::string_view Key;  // provider definition name = account type
  std::string_view Table;
  base::SqlLiteral Payment;
  base::SqlLiteral Invoice;
};

bool operator==(const Config& a, const Config& b);

// The thirteen registered tables, in registry order.
std::span<const Config> Configs();
// The entry whose Key equals key without regard to case; null when none.
const Config* FindConfig(std::string_view key);
// Whether key names a registered table (without regard to case).
bool Supports(std::string_view key);

// One wanted resource-top index.
struct ResourceIndexSpec {
  std::string Name;
  base::Sql Keys;       // the key list as written into CREATE INDEX
  base::Sql Predicate;  // the partial-index condition
  std::vector<std::string> Columns;  // key columns, then the included one
  int DescAt = -1;      // position of the one descending key, or -1
  // Key columns: Columns less the included currency when DescAt >= 0.
  size_t KeyCount() const { return DescAt >= 0 ? Columns.size() - 1 : Columns.size(); }
};

// The specs of a table, in creation order (3 or 4).
std::vector<ResourceIndexSpec> ResourceTopIndexSpecs(const Config& cfg);

// CREATE INDEX CONCURRENTLY of a wanted index on schema.table.
base::Sql CreateIndexStatement(const ResourceIndexSpec& spec, std::string_view schema, std::string_view table);

// What the catalogue says of one index.
struct ResourceIndexState {
  bool Found = false;
  bool Valid = false;
  bool Ready = false;
  std::string Method;
  std::string Columns;  // JSON array of every index column's definition
  std::string Options;  // indoption as text: numbers separated by blanks
  std::string Predicate;
  int NKeys = 0;
};

// Drops "::text" casts, then blanks, tabs, line feeds, double quotes and
// parentheses, so the catalogue's pretty text compares with the wanted text.
std::string NormalizeIndexPart(std::string_view text);
bool MatchesResourceIndex(const ResourceIndexState& state, const ResourceIndexSpec& spec);

}  // namespace nurv::rbill
