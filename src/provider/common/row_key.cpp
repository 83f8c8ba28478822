#include "provider/common/row_key.h"

#include <algorithm>
#include <chrono>

#include "base/model/md5.h"
#include "common/json_writer.h"

namespace nurv::provider::common {

RowKey& RowKey::Add(std::string_view name, std::string_view value) {
  members_.emplace_back(std::string(name), nurv::common::JsonQuote(value));
  return *this;
}

RowKey& RowKey::AddObject(std::string_view name, const Members& members) {
  std::string text;
  nurv::common::JsonWriter w(text);
  w.BeginObject();
  for (const auto& [k, v] : members) {
    w.Key(k);
    w.String(v);
  }
  w.EndObject();
  members_.emplace_back(std::string(name), std::move(text));
  return *this;
}

RowKey& RowKey::AddBillBase(const base::BillBase& b) {
  return Add("AccountId", b.AccountId)
      .Add("AccountType", b.AccountType)
      .Add("UserId", b.UserId)
      .Add("Granularity", b.Granularity)
      .Add("Timestamp", b.Timestamp)
      .Add("Currency", b.Currency);
}

std::string RowKey::Json() const {
  std::vector<const std::pair<std::string, std::string>*> sorted;
  sorted.reserve(members_.size());
  for (const auto& m : members_) sorted.push_back(&m);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out = "{";
  for (const auto* m : sorted) {
    if (out.size() > 1) out += ',';
    nurv::common::AppendJsonString(out, m->first);
    out += ':';
    out += m->second;
  }
  out += '}';
  return out;
}

std::string RowKey::Id(std::string_view prefix) const {
  std::string id(prefix);
  base::AppendMd5Hex(id, Json());
  return id;
}

void StampWrite(base::ModelBase& m) {
  m.UpdatedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace nurv::provider::common
