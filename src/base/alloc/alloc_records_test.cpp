#include <gtest/gtest.h>

#include "base/alloc/nrn.h"
#include "base/alloc/rbac.h"
#include "base/alloc/sharing_api.h"
#include "base/alloc/stored_mappings.h"
#include "base/alloc/vtag.h"

namespace nurv::base {
namespace {

TEST(Nrn, TextFormRoundTrips) {
  NRN n;
  n.UserId = "u";
  n.AccountType = "AWS";
  n.AccountId = "acc";
  n.ServiceCode = "ec2";
  n.ChargeType = "od";
  n.ResourceId = "arn:aws:ec2:i-1";
  n.RegionName = "display only";
  EXPECT_EQ(n.String(), "nurv:u:AWS:acc::ec2:::od::arn:aws:ec2:i-1");
  auto back = NrnFromString(n.String());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ResourceId, "arn:aws:ec2:i-1");
  EXPECT_EQ(back->RegionName, "");
  EXPECT_EQ(common::ToJson(*back).find("regionName"), std::string::npos);

  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"nurv::::::::::", true}, {"x:u:t:a:o:s:r:rt:c:e:id", true}, {":u:t:a:o:s:r:rt:c:e:id", true},
                        {"nurv:u:t:a:o:s:r:rt:c:e", false}, {"", false}, {"nurv", false}};
  for (const auto& c : cases) EXPECT_EQ(NrnFromString(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(NRN{}.String(), "nurv::::::::::");
  auto golden = NrnFromString("nurv:u1:AWS:a1::AmazonEC2:us-east-1::::arn:aws:ec2:x");
  ASSERT_TRUE(golden);
  EXPECT_EQ(golden->ResourceId, "arn:aws:ec2:x");
  EXPECT_EQ(golden->RegionCode, "us-east-1");
  EXPECT_EQ(golden->String(), "nurv:u1:AWS:a1::AmazonEC2:us-east-1::::arn:aws:ec2:x");
  // A colon in the extra field moves into the resource id.
  NRN odd;
  odd.Extra = "a:b";
  odd.ResourceId = "id";
  auto parsed = NrnFromString(odd.String());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Extra, "a");
  EXPECT_EQ(parsed->ResourceId, "b:id");
}

TEST(AllocRecords, JsonShapes) {
  RbacUserPublic pub;
  pub.RbacUserId = "ru1";
  RbacTeam team;
  team.RbacTeamId = "rt1";
  team.AdminId = "admin";
  pub.Teams = {team};
  EXPECT_EQ(common::ToJson(pub),
            R"({"rbacUserId":"ru1","userId":"","userEmail":"","userName":"","userAccesses":[],"teamAccesses":[],)"
            R"("teams":[{"rbacTeamId":"rt1","teamName":"","teamDesc":"","adminId":"admin"}]})");

  SharedUnit unit;
  unit.Unit.Id = "unit1";
  unit.Attributes.text = R"({"domainId":"d"})";
  EXPECT_TRUE(common::ToJson(unit).starts_with(R"({"id":"unit1","name":"","desc":"","rbacAccessId":"")"));

  // Stored times are never serialised; the mapping's source is not a column.
  MonthlyMappingV2 mm;
  mm.Month = "default";
  std::string json = common::ToJson(mm);
  EXPECT_EQ(json.find("createdAt"), std::string::npos);
  EXPECT_EQ(json.find("source"), std::string::npos);
  EXPECT_EQ(common::DescOf<MonthlyMappingV2>().FindColumn("source"), nullptr);

  auto req = common::FromJson<AddRbacUserAccessReq>(
      R"({"userId":"u","rbacUserId":"ru","targetType":"unit","targetId":"unit1","attributes":{"domainId":"d"}})");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->Attributes.text, R"({"domainId":"d"})");
}

TEST(AllocRecords, MarkIdsFollowTheirRules) {
  VTagResourceMark mark;
  mark.NRN = "nurv:u:AWS:acc::::::i-1";
  mark.Id = "other";
  mark.BeforeCreate();
  EXPECT_EQ(mark.Id, mark.NRN);
  VTagDimMark dim;
  dim.UserId = "u";
  dim.AccountId = "a";
  dim.DimListId = "dim-1";
  dim.BeforeCreate();
  EXPECT_EQ(dim.Id.size(), 5u + 32u);
  EXPECT_TRUE(dim.Id.starts_with("vtdm-"));
  std::string first = dim.Id;
  dim.BeforeCreate();  // a set id is kept
  EXPECT_EQ(dim.Id, first);
  VTagMappingGroup g1, g2;
  g1.BeforeCreate();
  g2.BeforeCreate();
  EXPECT_NE(g1.Id, g2.Id);
}

}  // namespace
}  // namespace nurv::base
