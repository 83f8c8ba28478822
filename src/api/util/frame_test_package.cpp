#include "api/util/frame_test_package.h"

#include "api/util/paging.h"
#include "error/nerr.h"
#include "http/context.h"

namespace nurv::api::util::frametest {

void ItemNote::Describe(common::RecordBuilder<ItemNote>& b) { NURV_FIELD(b, Text, "text").Required(); }

void Item::Describe(common::RecordBuilder<Item>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Kind, "kind");
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Notes, "notes");
  NURV_FIELD(b, Counts, "counts");
  NURV_FIELD(b, Limit, "limit").OmitEmpty();
  NURV_FIELD(b, Extra, "extra").OmitEmpty();
}

void PutItemReq::Describe(common::RecordBuilder<PutItemReq>& b) {
  NURV_FIELD(b, Name, "name").Required();
  NURV_FIELD(b, Kind, "kind").OneOf({"standard", "hierarchical"});
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Notes, "notes");
  NURV_FIELD(b, Counts, "counts");
  NURV_FIELD(b, Limit, "limit");
  NURV_FIELD(b, Extra, "extra");
}

void ListItemsReq::Describe(common::RecordBuilder<ListItemsReq>& b) {
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Kind, "kind");
}

void ItemList::Describe(common::RecordBuilder<ItemList>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Items, "items");
}

void ListItemsResp::Describe(common::RecordBuilder<ListItemsResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void PutItemData::Describe(common::RecordBuilder<PutItemData>& b) { NURV_FIELD(b, Added, "item").OmitEmpty(); }

void PutItemResp::Describe(common::RecordBuilder<PutItemResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void DownloadItemsResp::Describe(common::RecordBuilder<DownloadItemsResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Error, "error");
}

void RegisterHandlers(Routes& routes, std::shared_ptr<Store> store) {
  routes.GET<ListItemsReq, ListItemsResp>(kItemsPath, "List an account's items")
      .Param(AccountIdParam())
      .Handle([store](Call& c, const ListItemsReq& req, ListItemsResp& resp) -> Status {
        resp.Data.AccountId = c.Param("accountId");
        std::lock_guard lock(store->mu);
        size_t cap = static_cast<size_t>(CapPageSize(req.PageSize, 20, 100));
        for (const auto& item : store->items[resp.Data.AccountId]) {
          if (resp.Data.Items.size() == cap) break;
          if (req.Kind.empty() || req.Kind == item.Kind) resp.Data.Items.push_back(item);
        }
        return Ok();
      });

  routes.PUT<PutItemReq, PutItemResp>(kItemsPath, "Add an item to an account")
      .Guarded()
      .Param(AccountIdParam())
      .Handle([store](base::ReqMeta&, const PutItemReq& req, PutItemResp& resp) -> Status {
        Item item{req.Name, req.Kind, req.Price, req.Notes, req.Counts, req.Limit, req.Extra};
        std::lock_guard lock(store->mu);
        ++store->writes;
        store->items[req.Name == "elsewhere" ? "other" : "acc-1"].push_back(item);
        resp.Data.Added = std::move(item);
        return Ok();
      });

  routes.GET<NoBody, DownloadItemsResp>(kDownloadPath, "Download an account's items as CSV")
      .File()
      .Param(AccountIdParam())
      .Handle([store](Call& c, const NoBody&, DownloadItemsResp&) -> Status {
        std::string account = c.Param("accountId");
        if (account == "missing") return Fail(nerr::BadAccount());
        std::string csv = "name,kind\n";
        std::lock_guard lock(store->mu);
        for (const auto& item : store->items[account]) csv += item.Name + "," + item.Kind + "\n";
        c.http.SetHeader("Content-Disposition", "attachment; filename=\"items.csv\"");
        c.http.WriteBytes(200, "text/csv", std::move(csv));
        return Ok();
      });
}

}  // namespace nurv::api::util::frametest
