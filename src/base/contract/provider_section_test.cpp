#include "base/contract/provider_section.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <memory>


namespace nurv::base {
namespace {

std::string Flow(const YAML::Node& n) {
  YAML::Emitter out;
  out << YAML::Flow << n;
  return out.c_str();
}

TEST(MergeBillingDefaults, Cases) {
  struct Case {
    const char* name;
    const char* content;
    const char* defaults;
    const char* billing;  // the content's billing afterwards
  };
  const Case cases[] = {
      {"own value wins, lower-cased", "{billing: {SyncAllBeforeDays: 3}}", "{billing: {syncAllBeforeDays: 5}}",
       "{syncallbeforedays: 3}"},
      {"no billing gets the defaults", "{other: 1}", "{billing: {syncAllBeforeDays: 5}}", "{syncallbeforedays: 5}"},
      {"a billing list is replaced", "{billing: [1, 2]}", "{billing: {syncAllBeforeDays: 5}}",
       "{syncallbeforedays: 5}"},
      {"missing defaults are added beside own keys", "{billing: {Rate: 2}}",
       "{billing: {syncAllBeforeDays: 5, rate: 9}}", "{rate: 2, syncallbeforedays: 5}"},
      {"defaults without billing leave own keys, lower-cased", "{billing: {A: 1}}", "{other: {x: 1}}", "{a: 1}"},
      {"billing defaults that are no map count as none", "{}", "{billing: 7}", "{}"},
      {"non-text keys are written as text", "{billing: {[a, b]: 1}}", "{}", "{\"[a, b]\": 1}"},
  };
  for (const auto& c : cases) {
    YAML::Node content = YAML::Load(c.content);
    MergeBillingDefaults(content, YAML::Load(c.defaults));
    EXPECT_EQ(Flow(content["billing"]), c.billing) << c.name;
  }
}

TEST(MergeBillingDefaults, OtherKeysStayAndAbsentContentIsLeftAlone) {
  YAML::Node content = YAML::Load("{billApiRate: 4, billing: {X: 1}}");
  MergeBillingDefaults(content, YAML::Load("{billing: {y: 2}, billApiRate: 9}"));
  EXPECT_EQ(Flow(content), "{billApiRate: 4, billing: {x: 1, y: 2}}");

  YAML::Node none;
  MergeBillingDefaults(none, YAML::Load("{billing: {y: 2}}"));
  EXPECT_FALSE(none.IsDefined() && none.IsMap());
  YAML::Node scalar = YAML::Load("text");
  MergeBillingDefaults(scalar, YAML::Load("{billing: {y: 2}}"));
  EXPECT_EQ(scalar.Scalar(), "text");
}

}  // namespace
}  // namespace nurv::base
