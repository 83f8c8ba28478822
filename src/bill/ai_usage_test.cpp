#include "bill/ai_usage.h"

#include <gtest/gtest.h>

namespace nurv::bill {
namespace {

TEST(CanonicalModel, Spellings) {
  struct Case {
    const char* in;
    const char* key;
  } cases[] = {
      {"GPT-4o", "gpt 4o"},       {"gpt_4o", "gpt 4o"},       {"gpt 4o", "gpt 4o"},
      {" a--b__c//d \t", "a b c d"}, {"-_/ ", ""},              {"", ""},
      {"Qwen/Max-Latest", "qwen max latest"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalModel(c.in), c.key) << c.in;
}

TEST(CanonicalModel, ProviderTable) {
  EXPECT_EQ(AiModelGroupBy("OpenAI"), "model");
  EXPECT_EQ(AiModelGroupBy("TencentCloud"), "ai:model");
  EXPECT_EQ(AiModelGroupBy("Azure"), "");
}

}  // namespace
}  // namespace nurv::bill
