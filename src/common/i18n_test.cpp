#include "common/i18n.h"

#include <gtest/gtest.h>

namespace nurv::common {
namespace {

TEST(I18n, ToChineseIgnoresCase) {
  EXPECT_EQ(ToChinese("PRICE"), "价格");
  EXPECT_EQ(ToChinese("AccountName"), "供应商名称");
  EXPECT_EQ(ToChinese("accountname"), "供应商名称");
  EXPECT_EQ(ToChinese("last month"), "上个月");
  EXPECT_EQ(ToChinese("Coverage"), "分摊比例");
  EXPECT_EQ(ToChinese("ecs.g6.large"), "ecs.g6.large");
  EXPECT_EQ(ToChinese(""), "");
}

TEST(I18n, TranslateOnlyForChinese) {
  EXPECT_EQ(Translate("month", "ZH"), "月份");
  EXPECT_EQ(Translate("month", "zh"), "月份");
  EXPECT_EQ(Translate("month", "zh-TW"), "month");
  EXPECT_EQ(Translate("month", "en"), "month");
  EXPECT_EQ(Translate("month", ""), "month");
}

}  // namespace
}  // namespace nurv::common
