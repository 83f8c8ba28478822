#include "base/core/smtp.h"

#include <curl/curl.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <optional>

#include "base/core/crypto_util.h"
#include "http/outbound_guard.h"
#include "platform/boot/config_entry.h"

namespace nurv::base {

namespace {

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// RFC 2047 encoded word for header text that is not plain ASCII.
std::string EncodeWord(std::string_view s) {
  if (IsAscii(s)) return std::string(s);
  return "=?UTF-8?B?" + Base64Encode(s) + "?=";
}

struct Address {
  std::string display;  // header form
  std::string addr;     // envelope form (addr-spec)
};

// "name <a@b>" or "a@b".
Result<Address> ParseAddress(std::string_view raw) {
  std::string_view s = raw;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || HasLineBreak(s)) return Fail(Error::Plain("mail: invalid address " + std::string(raw)));
  auto lt = s.rfind('<');
  Address a;
  if (lt != std::string_view::npos) {
    if (s.back() != '>') return Fail(Error::Plain("mail: invalid address " + std::string(raw)));
    a.addr = std::string(s.substr(lt + 1, s.size() - lt - 2));
    std::string_view name = s.substr(0, lt);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    if (quoted) name = name.substr(1, name.size() - 2);
    std::string shown = EncodeWord(name);
    if (name.empty()) {
      a.display = "<" + a.addr + ">";
    } else if (quoted || !IsAscii(name)) {
      a.display = (IsAscii(name) ? "\"" + shown + "\"" : shown) + " <" + a.addr + ">";
    } else {
      a.display = shown + " <" + a.addr + ">";
    }
  } else {
    a.addr = std::string(s);
    a.display = a.addr;
  }
  auto at = a.addr.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == a.addr.size() ||
      a.addr.find_first_of("<>, \t\"") != std::string::npos) {
    return Fail(Error::Plain("mail: invalid address " + std::string(raw)));
  }
  return a;
}

Result<std::vector<Address>> ParseList(const std::vector<std::string>& raw) {
  std::vector<Address> out;
  for (const auto& r : raw) {
    auto a = ParseAddress(r);
    if (!a) return Fail(a.error());
    out.push_back(std::move(*a));
  }
  return out;
}

std::string JoinDisplay(const std::vector<Address>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += list[i].display;
  }
  return out;
}

std::string RfcDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// A host name or address literal, nothing a URL could read differently.
bool ValidHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') return host.back() == ']' && host.find_first_not_of("[]0123456789abcdefABCDEF:.") == std::string_view::npos;
  return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") ==
         std::string_view::npos;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Upload {
  std::string_view data;
  size_t pos = 0;
  bool started = false;
};

size_t ReadBody(char* buffer, size_t size, size_t nitems, void* userp) {
  auto* up = static_cast<Upload*>(userp);
  up->started = true;
  size_t n = std::min(size * nitems, up->data.size() - up->pos);
  std::copy_n(up->data.data() + up->pos, n, buffer);
  up->pos += n;
  return n;
}

void CurlInitOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

}  // namespace

void SMTP::Describe(common::RecordBuilder<SMTP>& b) {
  NURV_FIELD(b, Host, "host");
  NURV_FIELD(b, Port, "port");
  NURV_FIELD(b, Username, "username");
  NURV_FIELD(b, Password, "password").OmitEmpty();
  NURV_FIELD(b, From, "from");
  NURV_FIELD(b, DashURL, "dashUrl");
}

Result<std::string> BuildMailMessage(const SMTP& s, const std::vector<std::string>& to, std::string_view subject,
                                     std::string_view html, const std::vector<std::string>& cc) {
  auto from = ParseAddress(s.From);
  if (!from) return Fail(from.error());
  auto to_list = ParseList(to);
  if (!to_list) return Fail(to_list.error());
  auto cc_list = ParseList(cc);
  if (!cc_list) return Fail(cc_list.error());
  // Header injection: a subject may not carry its own header lines.
  std::string subj(subject);
  for (char& c : subj) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  auto id = RandomBytes(12);
  if (!id) return Fail(id.error());
  std::string domain = from->addr.substr(from->addr.find('@') + 1);

  std::string m;
  m += "From: " + from->display + "\r\n";
  if (!to_list->empty()) m += "To: " + JoinDisplay(*to_list) + "\r\n";
  if (!cc_list->empty()) m += "Cc: " + JoinDisplay(*cc_list) + "\r\n";
  m += "Subject: " + EncodeWord(subj) + "\r\n";
  m += "Date: " + RfcDate() + "\r\n";
  m += "Message-ID: <" + HexLower(*id) + "@" + domain + ">\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/html; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "\r\n";
  std::string body = Base64Encode(html);
  for (size_t i = 0; i < body.size(); i += 76) {
    m += body.substr(i, 76);
    m += "\r\n";
  }
  return m;
}

Status SMTP::Send(const std::vector<std::string>& to, std::string_view subject, std::string_view html,
                  const std::vector<std::string>& cc, const std::vector<std::string>& bcc,
                  const SmtpTransport& transport) const {
  if (!ValidHost(Host) || Port <= 0 || Port > 65535) {
    return Fail(Error::Plain("mail: invalid relay address " + Host + ":" + std::to_string(Port)));
  }
  auto message = BuildMailMessage(*this, to, subject, html, cc);
  if (!message) return Fail(message.error());
  auto from = ParseAddress(From);
  std::vector<std::string> rcpt;
  for (const auto* list : {&to, &cc, &bcc}) {
    auto parsed = ParseList(*list);
    if (!parsed) return Fail(parsed.error());
    for (auto& a : *parsed) rcpt.push_back("<" + a.addr + ">");
  }
  if (rcpt.empty()) return Fail(Error::Plain("mail: no recipients"));

  CurlInitOnce();
  const bool implicit_tls = Port == transport.implicit_tls_port;
  const bool authenticate = !Username.empty();
  const std::string url = std::string(implicit_tls ? "smtps://" : "smtp://") + Host + ":" + std::to_string(Port);

  // One retry when the connection broke before the message was handed over,
  // so a retry can never deliver it twice.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return Fail(Error::Plain("mail: cannot create a client"));
    curl_slist* raw_list = nullptr;
    for (const auto& r : rcpt) {
      curl_slist* next = curl_slist_append(raw_list, r.c_str());
      if (next == nullptr) {
        curl_slist_free_all(raw_list);
        return Fail(Error::Plain("mail: out of memory"));
      }
      raw_list = next;
    }
    std::unique_ptr<curl_slist, SlistFree> rcpt_list(raw_list);
    Upload up{*message};
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    std::string mail_from = "<" + from->addr + ">";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transport.timeout.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(transport.timeout.count()));
    // Connection, dialogue and transfer share one limit.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(transport.timeout.count()));
    // Credentials only ever travel over TLS: with a user name, TLS is
    // required (a missing STARTTLS offer fails the send); without one, TLS
    // is used whenever offered.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(implicit_tls || authenticate ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transport.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, transport.ca_file.c_str());
    if (authenticate) {
      curl_easy_setopt(c, CURLOPT_USERNAME, Username.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, Password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt_list.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    std::optional<http::GuardedConnect> guard;
    if (transport.guard) {
      guard.emplace(transport.guard);
      guard->Install(c);
    }

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return Ok();
    if (guard && guard->refused()) return Fail(Error::Plain("mail: " + guard->RefusalText()));
    bool closed = rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING;
    if (closed && !up.started && attempt == 0) continue;
    std::string text = "mail: ";
    text += errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (rc == CURLE_USE_SSL_FAILED) text += " (the relay does not offer TLS; credentials are only sent over TLS)";
    return Fail(Error::Plain(text));
  }
}

SmtpConfig SmtpConfigFrom(const platform::ConfigEntry& config) {
  SmtpConfig c;
  c.Enabled = config.GetBool("smtp.enabled");
  c.Host = config.GetString("smtp.host");
  c.Port = static_cast<int>(config.GetInt("smtp.port"));
  c.Username = config.GetString("smtp.username");
  c.Password = config.GetString("smtp.password");
  c.From = config.GetString("smtp.from");
  return c;
}

std::optional<SMTP> AdminSMTP(SettingsReader* settings) {
  if (settings == nullptr) return std::nullopt;
  auto row = settings->GetSetting(kSmtpSetting);
  if (!row || row->Value.empty()) return std::nullopt;
  auto parsed = common::FromJson<SMTP>(row->Value);
  if (!parsed || parsed->Host.empty()) return std::nullopt;
  return *parsed;
}

std::optional<SMTP> SystemSMTP(SettingsReader* settings, const SmtpConfig* config, KeyRing* ring) {
  if (auto stored = AdminSMTP(settings)) {
    stored->Password = DecryptSecret(stored->Password, ring);
    return stored;
  }
  if (config != nullptr && config->Enabled) {
    SMTP s;
    s.Host = config->Host;
    s.Port = config->Port;
    s.Username = config->Username;
    s.Password = config->Password;
    s.From = config->From;
    return s;
  }
  return std::nullopt;
}

Status SaveSMTP(SettingsStore* settings, SMTP record, KeyRing* ring) {
  if (settings == nullptr) return Fail(Error::Plain("no settings store"));
  if (record.Host.empty()) return settings->SetSetting(kSmtpSetting, "");
  if (!record.Password.empty()) {
    auto sealed = EncryptSecret(record.Password, ring);
    if (!sealed) return Fail(sealed.error());
    record.Password = std::move(*sealed);
  } else if (auto stored = AdminSMTP(settings)) {
    record.Password = stored->Password;
  }
  return settings->SetSetting(kSmtpSetting, common::ToJson(record));
}

Status SaveSMTPRaw(SettingsTx& tx, const SMTP& record) { return tx.SetSetting(kSmtpSetting, common::ToJson(record)); }

Result<std::string> EncryptSecret(std::string_view text, KeyRing* ring) {
  if (ring == nullptr) return Fail(Error::Plain("no crypto key"));
  auto sealed = ring->Encrypt(text);
  if (!sealed) return Fail(sealed.error());
  return Base64Encode(*sealed);
}

std::string DecryptSecret(std::string_view text, KeyRing* ring) {
  if (ring == nullptr) return {};
  auto sealed = Base64Decode(text);
  if (!sealed) return {};
  auto plain = ring->Decrypt(*sealed);
  if (!plain) return {};
  return *plain;
}

}  // namespace nurv::base
