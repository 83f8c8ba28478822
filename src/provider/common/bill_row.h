// Declaring a provider's stored bill row on the record mechanism.
//
// A row type holds `base::ModelBase Model` and `base::BillBase Base` first,
// then its own fields, and calls DeclareBillRow at the top of its Describe:
// it gets the table, created_at/updated_at, the id primary key and an
// idx_<table>_<column> index on every BillBase column. Fields declared with
// .Index() get theirs the same way; Decimal fields are numeric columns and
// list and map fields jsonb columns whose decimals keep their digits. Its
// BeforeCreate sets the id through RowKey and calls StampWrite; the ORM's
// Upsert then overwrites every column but id and created_at.
#pragma once

#include <string_view>

#include "base/model/bill_base.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::provider::common {

template <class Row>
void DeclareBillRow(nurv::common::RecordBuilder<Row>& b, std::string_view table) {
  b.Table(table);
  b.template Embed<&Row::Model>();
  b.template Embed<&Row::Base>();
}

// A new row carrying `from`'s stamps and bill base without its id and
// timestamp; the start of every row's CopyBase.
template <class Row>
Row CopyBillBase(const Row& from) {
  Row r;
  r.Model = from.Model;
  r.Base = from.Base;
  r.Base.Id.clear();
  r.Base.Timestamp.clear();
  return r;
}

}  // namespace nurv::provider::common
