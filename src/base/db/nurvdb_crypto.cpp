#include "base/db/nurvdb_crypto.h"

#include "base/core/smtp.h"
#include "common/json_in.h"
#include "common/json_writer.h"

namespace nurv::base {

namespace {

// Re-seals the string values of one credentials object; other members are
// kept as they are. Returns the new JSON text and how many values changed.
Result<std::pair<std::string, int64_t>> ReencryptCredentials(KeyRing& ring, const AesGcm& next,
                                                             std::string_view json) {
  auto doc = common::JsonDoc::Parse(json);
  if (!doc) return Fail(doc.error());
  if (!doc->root().IsObject()) return std::pair<std::string, int64_t>{std::string(json), 0};
  std::string out;
  common::JsonWriter w(out);
  int64_t changed = 0;
  w.BeginObject();
  doc->root().ForEachMember([&](std::string_view key, common::JsonIn v) {
    w.Key(key);
    if (v.IsString()) {
      auto [text, did] = ring.Reencrypt(next, v.GetString());
      if (did) ++changed;
      w.String(text);
    } else {
      w.Raw(v.Dump());
    }
    return true;
  });
  w.EndObject();
  return std::pair<std::string, int64_t>{std::move(out), changed};
}

Result<std::string> SettingValue(Session& s, std::string_view key) {
  auto row = s.Take<Setting>(Query().Eq("key", key));
  if (!row) return Fail(row.error());
  return row->has_value() ? (*row)->Value : std::string();
}

}  // namespace

Result<int64_t> ChangeCryptoKey(NurvDB& db, KeyRing& ring, std::string_view passphrase) {
  AesGcm next = AesGcm::FromPassphrase(passphrase);
  auto wrapped = ring.Wrap(passphrase);
  if (!wrapped) return Fail(Error::Plain("change the key: " + wrapped.error().Text()));
  int64_t count = 0;

  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    count = 0;
    auto accounts = tx.Exec("SELECT id, credentials::text FROM accounts WHERE credentials IS NOT NULL ORDER BY id");
    if (!accounts) return Fail(accounts.error());
    for (size_t i = 0; i < accounts->size(); ++i) {
      auto creds = ReencryptCredentials(ring, next, accounts->Text(i, 1));
      if (!creds) return Fail(creds.error());
      if (creds->second == 0) continue;
      count += creds->second;
      auto up = tx.Exec("UPDATE accounts SET credentials = ?::jsonb WHERE id = ?", creds->first,
                        std::string(accounts->Text(i, 0)));
      if (!up) return Fail(up.error());
    }

    auto exports = tx.Exec("SELECT id, secret_key FROM bill_exports WHERE secret_key IS NOT NULL ORDER BY id");
    if (!exports) return Fail(exports.error());
    for (size_t i = 0; i < exports->size(); ++i) {
      auto [text, did] = ring.Reencrypt(next, std::string(exports->Text(i, 1)));
      if (!did) continue;
      ++count;
      auto up = tx.Exec("UPDATE bill_exports SET secret_key = ? WHERE id = ?", text, std::string(exports->Text(i, 0)));
      if (!up) return Fail(up.error());
    }

    auto smtp_text = SettingValue(tx, kSmtpSetting);
    if (!smtp_text) return Fail(smtp_text.error());
    if (!smtp_text->empty()) {
      auto smtp = common::FromJson<SMTP>(*smtp_text);
      if (smtp && !smtp->Host.empty() && !smtp->Password.empty()) {
        auto [text, did] = ring.Reencrypt(next, smtp->Password);
        if (did) {
          ++count;
          smtp->Password = text;
          if (auto s = setSettingTx(tx, kSmtpSetting, common::ToJson(*smtp)); !s) return s;
        }
      }
    }

    auto old = SettingValue(tx, kCryptoKeySetting);
    if (!old) return Fail(old.error());
    if (auto s = setSettingTx(tx, kCryptoKeyPrevSetting, *old); !s) return s;
    return setSettingTx(tx, kCryptoKeySetting, *wrapped);
  });
  if (!st) return Fail(Error::Plain("change the key: " + st.error().Text()));
  ring.ForceReload();
  return count;
}

}  // namespace nurv::base
