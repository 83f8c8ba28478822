#include "base/contract/vtag_views.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace nurv::base {
namespace {

VTagResource Res(std::string nrn, double amount, std::string last_month = "2025-01") {
  VTagResource r;
  r.Nrn = std::move(nrn);
  r.ResourceId = r.Nrn;
  r.Amount = amount;
  r.LastMonth = std::move(last_month);
  return r;
}

std::vector<double> Amounts(const VTagResourceList& list) {
  std::vector<double> out;
  for (const auto& r : list) out.push_back(r.Amount);
  return out;
}

TEST(VTagViews, CoverageSums) {
  std::vector<VTagCoverageRow> rows{{"r1", "2025-02", 10}, {"r2", "2025-01", 5}, {"r3", "2025-02", 5}};
  auto plain = SumVTagCoverage(rows, {"r1", "r3"}, false);
  EXPECT_EQ(plain.Total, 20);
  EXPECT_EQ(plain.Assigned, 15);
  EXPECT_EQ(common::ToJson(plain).find("months"), std::string::npos);
  auto monthly = SumVTagCoverage(rows, {"r1", "r3"}, true);
  ASSERT_EQ(monthly.Months.size(), 2u);
  EXPECT_EQ(monthly.Months[0].Month, "2025-01");
  EXPECT_EQ(monthly.Months[1].Assigned, 15);
}

TEST(VTagViews, SearchSortAndPage) {
  ListVTagResourceRawReq req;
  req.SortBy = "amount";
  req.SortDesc = true;
  VTagResourceList list{Res("a", 10), Res("b", 0), Res("c", 30), Res("d", 0.001)};
  EXPECT_EQ(Amounts(SearchSortPage(list, req).first), (std::vector<double>{30, 10, 0.001, 0}));
  req.SortDesc = false;
  EXPECT_EQ(Amounts(SearchSortPage(list, req).first), (std::vector<double>{10, 30, 0, 0.001}));

  // No sort: newest last month first, then resource name.
  req.SortBy.clear();
  VTagResourceList months{Res("b", 1, "2025-01"), Res("a", 1, "2025-01"), Res("c", 1, "2025-03")};
  auto sorted = SearchSortPage(months, req).first;
  EXPECT_EQ(sorted[0].Nrn, "c");
  EXPECT_EQ(sorted[1].Nrn, "a");

  VTagResourceList found{Res("arn:EC2:1", 1), Res("other", 1), Res("x", 1)};
  found[2].DimList = {ABillGroupRowDim{"service", GroupKey{"svc", "Amazon eC2"}}};
  req.Search = " EC2 ";
  auto [hits, n] = SearchSortPage(found, req);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(hits.size(), 2u);

  req.Search.clear();
  VTagResourceList many;
  for (int i = 0; i < 25; ++i) many.push_back(Res(fmt::format("r{:02d}", i), 1));
  req.Scope.Paginator = DbPaginator{10, 3};
  auto [page3, total3] = SearchSortPage(many, req);
  EXPECT_EQ(total3, 25);
  ASSERT_EQ(page3.size(), 5u);
  EXPECT_EQ(page3[0].Nrn, "r20");
  req.Scope.Paginator = DbPaginator{10, 4};
  auto [page4, total4] = SearchSortPage(many, req);
  EXPECT_TRUE(page4.empty());
  EXPECT_EQ(total4, 25);
  req.Scope.Paginator = DbPaginator{10, 0};
  EXPECT_EQ(SearchSortPage(many, req).first[0].Nrn, "r00");
}

TEST(VTagViews, SameDimsAndGroupViews) {
  auto with = [](std::string service, std::string region) {
    VTagResource r;
    r.DimList = {ABillGroupRowDim{"service", GroupKey{std::move(service), ""}},
                 ABillGroupRowDim{"region", GroupKey{std::move(region), "desc differs"}}};
    return r;
  };
  EXPECT_TRUE(SameDims({with("ec2", "r1")}).empty());
  auto b = with("s3", "r1");
  b.DimList[1].GroupKey.Desc = "other";
  EXPECT_EQ(SameDims({with("ec2", "r1"), b}), std::vector<std::string>{"region"});

  VTagsList keys{VTags{"team", "k1", {VTagValue{"v1", "core"}}}};
  EXPECT_TRUE(HasValue(keys[0], "v1"));
  EXPECT_EQ(AsMap(keys)["k1"]["v1"].Value, "core");
  VTagMappingGroup ok;
  ok.Id = "g1";
  ok.KeyId = "k1";
  ok.ValId = "v1";
  VTagMappingGroup deleted = ok;
  deleted.ValId = "v-gone";
  Account account;
  account.Name = "acct";
  auto views = ToExt(std::vector<VTagMappingGroup>{deleted, ok}, account, keys);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].GroupId, "g1");
  EXPECT_EQ(views[0].Value, "core");
  EXPECT_EQ(views[0].AccountName, "acct");
  EXPECT_FALSE(ToExt(deleted, account, keys));
  std::vector<VTag> tags{VTag{"team", "k1", "core", "v1"}};
  EXPECT_NE(GetVTag(tags, "k1", "v1"), nullptr);
  EXPECT_EQ(GetVTag(tags, "k1", "v2"), nullptr);
}

}  // namespace
}  // namespace nurv::base
