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
#include "base/db/delivery_records.h"
#include "base/model/includes.h"

namespace nurv::base {

// Creation defaults, the chat filter (RobotChatBinding::Includes) and the
// answer views (RobotWebhookScopeView, RobotChatBindingView) are the main
// database's records' own.
bool IsEnabled(const RobotWebhook& r);
RobotWebhook& SetWebhookURL(RobotWebhook& r, std::string url);

bool IsUnrestricted(const RobotWebhookScope& s);

struct EffectiveRobotChatScope {
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  base::Includes Includes;
};
// True for an absent scope and for one without any restriction.
bool IsEmpty(const std::optional<EffectiveRobotChatScope>& s);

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
