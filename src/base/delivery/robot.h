// Chat-robot records: creation defaults, small predicates, answer views, and
// the sealed stored form of the robot's platform secrets and of the gateway
// tokens.
//
// Thread safety: functions act on the caller's records only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/crypto.h"
#include "base/delivery/records_pending.h"

namespace nurv::base {

void BeforeCreate(RobotWebhook& r);
bool IsEnabled(const RobotWebhook& r);
RobotWebhook& SetWebhookURL(RobotWebhook& r, std::string url);

void BeforeCreate(RobotWebhookScope& s);
bool IsUnrestricted(const RobotWebhookScope& s);

void BeforeCreate(RobotChatBinding& b);

// The bill filter a chat binding carries: its dimensions and tag filter.
struct RobotIncludes {
  std::vector<RobotDimension> Dimensions;
  std::optional<RobotTags> Tags;
};
RobotIncludes Includes(const RobotChatBinding& b);

struct EffectiveRobotChatScope {
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  RobotIncludes Includes;
};
// True for an absent scope and for one without any restriction.
bool IsEmpty(const std::optional<EffectiveRobotChatScope>& s);

struct RobotWebhookScopeView {
  std::string RobotWebhookId;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  bool AutoAuthorizeChats = false;
};
RobotWebhookScopeView ToView(const RobotWebhookScope& s);

struct RobotChatBindingView {
  std::string Id, Platform, ChatId, ChatType, ChatName, ChatAlias, ChatRawName, Status, Source;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  RobotIncludes Includes;
};
RobotChatBindingView ToView(const RobotChatBinding& b);

// Whether a member of AppConfig holds a secret: "token", "encodingAESKey" and
// every key ending in "Secret", "Token" or "Key".
bool IsSecretConfigKey(std::string_view key);
// Seals the secret string members of the AppConfig JSON object in place;
// opens them (members not in the ring's form stay as they are).
Status EncryptAppConfig(RobotWebhook& r, KeyRing* ring = GlobalCrypto());
Status DecryptAppConfig(RobotWebhook& r, KeyRing* ring = GlobalCrypto());

// The gateway tokens of a credential row.
Status EncryptCredential(RobotWebhookCredential& c, KeyRing* ring = GlobalCrypto());
Status DecryptCredential(RobotWebhookCredential& c, KeyRing* ring = GlobalCrypto());

}  // namespace nurv::base
