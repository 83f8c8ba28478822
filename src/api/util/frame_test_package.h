// A small API package for the route frame's tests: a read, a guarded write
// and a download, registered through util::Routes like every real package.
// Test-only: no production program links it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/util/route.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::api::util::frametest {

struct ItemNote {
  std::string Text;
  static void Describe(common::RecordBuilder<ItemNote>& b);
};

struct Item {
  std::string Name;
  std::string Kind;
  common::Decimal Price;
  std::vector<ItemNote> Notes;
  std::map<std::string, int64_t> Counts;
  std::optional<int64_t> Limit;
  common::RawJson Extra;
  static void Describe(common::RecordBuilder<Item>& b);
};

struct PutItemReq {
  std::string Name;  // required
  std::string Kind;  // "standard" or "hierarchical"
  common::Decimal Price;
  std::vector<ItemNote> Notes;
  std::map<std::string, int64_t> Counts;
  std::optional<int64_t> Limit;
  common::RawJson Extra;
  static void Describe(common::RecordBuilder<PutItemReq>& b);
};

struct ListItemsReq {
  int64_t PageSize = 0;
  std::string Kind;
  static void Describe(common::RecordBuilder<ListItemsReq>& b);
};

struct ItemList {
  std::string AccountId;
  std::vector<Item> Items;
  static void Describe(common::RecordBuilder<ItemList>& b);
};

struct ListItemsResp {
  int64_t Code = 0;
  ItemList Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<ListItemsResp>& b);
};

struct PutItemData {
  std::optional<Item> Added;
  static void Describe(common::RecordBuilder<PutItemData>& b);
};

struct PutItemResp {
  int64_t Code = 0;
  PutItemData Data;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<PutItemResp>& b);
};

// A download's record: no data.
struct DownloadItemsResp {
  int64_t Code = 0;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<DownloadItemsResp>& b);
};

// What the package keeps: items by account.
struct Store {
  std::mutex mu;
  std::map<std::string, std::vector<Item>> items;
  int writes = 0;
};

inline constexpr std::string_view kItemsPath = "/v1/nurv/frame-test/account/:accountId/items";
inline constexpr std::string_view kDownloadPath = "/v1/nurv/frame-test/account/:accountId/items/download";

void RegisterHandlers(Routes& routes, std::shared_ptr<Store> store);

}  // namespace nurv::api::util::frametest
