// Ids of stored bill rows: a kind prefix ("gbill-", "rbill-", …) and the MD5
// digest of a key JSON built from named fields of the row. Every row kind of
// every provider hashes through this one writer, so equal keys give equal ids
// to the byte: outer members in byte order of their names, a nested object's
// members in the order declared, every value a JSON string written by the
// system's JSON writer (`<`, `>`, `&`, U+2028/9 escaped, bad UTF-8 as U+FFFD).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/model/bill_base.h"
#include "base/model/budget.h"

namespace nurv::provider::common {

class RowKey {
 public:
  using Members = std::vector<std::pair<std::string_view, std::string_view>>;

  RowKey& Add(std::string_view name, std::string_view value);
  // A nested object; its members keep the order given.
  RowKey& AddObject(std::string_view name, const Members& members);
  // The six members every bill row's key starts from: AccountId, AccountType,
  // UserId, Granularity, Timestamp, Currency.
  RowKey& AddBillBase(const base::BillBase& b);

  std::string Json() const;
  // prefix + 32 lower-case hexadecimal digits.
  std::string Id(std::string_view prefix) const;

 private:
  // name -> the member's JSON value text.
  std::vector<std::pair<std::string, std::string>> members_;
};

// What the insert hook of every bill row does besides setting the id: the
// write stamps updated_at; created_at is kept by the upsert (it never takes
// part in the conflict update).
void StampWrite(base::ModelBase& m);

}  // namespace nurv::provider::common
