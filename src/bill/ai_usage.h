// The cost and consumption of AI models across a user's accounts on the
// providers that bill them: each account's usage by model, the spellings of
// one model merged into one group (see Manager::ListAiUsageAgg).
#pragma once

#include <string>
#include <string_view>

namespace nurv::bill {

// The key of a model name: lower case, every run of "-", "_", "/" and white
// space made one space, trimmed. Empty for a name of separators only.
std::string canonicalModel(std::string_view name);

// The group-by of a provider type's model usage; empty for a type whose
// models are not billed.
std::string_view AiModelGroupBy(std::string_view provider_type);

}  // namespace nurv::bill
