#include "base/contract/usage_detail.h"

namespace nurv::base {

void UsageDetailSegment::Describe(common::RecordBuilder<UsageDetailSegment>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
}

void UsageDetailSort::Describe(common::RecordBuilder<UsageDetailSort>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Desc, "desc");
}

void UsageDetailColumnFilter::Describe(common::RecordBuilder<UsageDetailColumnFilter>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Value, "value");
}

void UsageDetailPageReq::Describe(common::RecordBuilder<UsageDetailPageReq>& b) {
  NURV_FIELD(b, SkipMetadata, "skipMetadata").OmitEmpty();
  NURV_FIELD(b, Segments, "segments").OmitEmpty();
  NURV_FIELD(b, Page, "page");
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Sorting, "sorting");
  NURV_FIELD(b, GlobalFilter, "globalFilter");
  NURV_FIELD(b, ColumnFilters, "columnFilters");
}

}  // namespace nurv::base
