// System mail: the SMTP relay through which the server sends its own mail
// (address confirmations, password resets, e-mail notifications, console
// test mails).
//
// Settings come from the setting `smtp` (the JSON of an SMTP record with the
// password sealed by the key ring, written from the administrator console) or,
// when none with a host is stored, from the configuration keys smtp.*.
//
// Transport security: port 465 uses implicit TLS; any other port upgrades
// with STARTTLS when the server offers it. Credentials are only ever sent
// over TLS: with a user name set, a server that does not offer STARTTLS (or
// whose offer was stripped) fails the send before anything is authenticated.
// Without credentials, mail may go to a relay without TLS. Certificates are
// verified against the system's trusted roots and the name `Host`.
//
// Thread safety: every function may be called from any thread; Send opens its
// own connection per call.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/crypto.h"
#include "base/core/settings_access.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::platform {
class ConfigEntry;
}
namespace nurv::http {
class OutboundGuard;
}

namespace nurv::base {

inline constexpr std::string_view kSmtpSetting = "smtp";

// How a send connects; the defaults are the production ones.
struct SmtpTransport {
  std::chrono::seconds timeout{10};
  // Port that speaks TLS from the first byte.
  int implicit_tls_port = 465;
  // Extra trusted roots in PEM (tests); empty means the system's roots only.
  std::string ca_file;
  // For relays a user named: every address connected is checked first.
  std::shared_ptr<const http::OutboundGuard> guard;
};

struct SMTP {
  std::string Host;
  int Port = 0;
  std::string Username;
  // Stored form: the sealed password as standard base64; from SystemSMTP:
  // the plain password.
  std::string Password;
  std::string From;
  std::string DashURL;

  static void Describe(common::RecordBuilder<SMTP>& b);

  // One message with an HTML body. The blind copies are recipients only:
  // they are not written into the message's headers.
  Status Send(const std::vector<std::string>& to, std::string_view subject, std::string_view html,
              const std::vector<std::string>& cc = {}, const std::vector<std::string>& bcc = {},
              const SmtpTransport& transport = {}) const;
};

// The smtp.* keys of the configuration entry.
struct SmtpConfig {
  bool Enabled = false;
  std::string Host;
  int Port = 0;
  std::string Username;
  std::string Password;
  std::string From;
};
// smtp.enabled, smtp.host, smtp.port, smtp.username, smtp.password, smtp.from.
SmtpConfig SmtpConfigFrom(const platform::ConfigEntry& config);

// The settings to send with (password in plain), or none. `settings` is the
// main database's settings (null before it exists), `config` may be null.
std::optional<SMTP> SystemSMTP(SettingsReader* settings, const SmtpConfig* config, KeyRing* ring = GlobalCrypto());
// The stored settings as stored (password sealed), or none when missing,
// empty, not JSON or without a host.
std::optional<SMTP> AdminSMTP(SettingsReader* settings);
// Stores settings given with a plain password; an empty password keeps the
// stored one; an empty host clears the setting.
Status SaveSMTP(SettingsStore* settings, SMTP record, KeyRing* ring = GlobalCrypto());
// Stores the record unchanged (password already sealed) inside a transaction.
Status SaveSMTPRaw(SettingsTx& tx, const SMTP& record);

// The text sealed by the key ring as standard base64 ("no crypto key" without
// a ring).
Result<std::string> EncryptSecret(std::string_view text, KeyRing* ring = GlobalCrypto());
// The plain text; empty on any failure.
std::string DecryptSecret(std::string_view text, KeyRing* ring = GlobalCrypto());

// The message as Send writes it: headers, then the HTML body in base64.
Result<std::string> BuildMailMessage(const SMTP& s, const std::vector<std::string>& to, std::string_view subject,
                                     std::string_view html, const std::vector<std::string>& cc);

}  // namespace nurv::base
