#include "base/db/shared_db_state.h"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace nurv::base {

void MigrationMark::Describe(common::RecordBuilder<MigrationMark>& b) {
  b.Table("nurv_migration_mark");
  NURV_FIELD(b, Fingerprint, "fingerprint").PrimaryKey();
  NURV_FIELD(b, MigratedAt, "migratedAt");
}

namespace {
struct State {
  std::mutex mu;
  bool enabled = false;
  std::string owner_email;
  std::string fingerprint;
  std::atomic<bool> skip{false};
  std::string failures;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void SetSharedDbMode(bool enabled, std::string owner_email) {
  std::lock_guard lk(S().mu);
  S().enabled = enabled;
  S().owner_email = std::move(owner_email);
}

bool SharedDbEnabled() {
  std::lock_guard lk(S().mu);
  return S().enabled;
}

std::string SharedDbOwnerEmail() {
  std::lock_guard lk(S().mu);
  return S().owner_email;
}

std::string ComputeFingerprint() {
  // /proc/self/exe names the running file whatever path started it.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  if (!in) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return {};
  std::string out;
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      auto n = in.gcount();
      if (n > 0 && EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(n)) != 1) ok = false;
    }
    if (in.bad()) ok = false;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (ok && EVP_DigestFinal_ex(ctx, md, &len) == 1) {
      static const char* hex = "0123456789abcdef";
      for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
      }
    }
  }
  EVP_MD_CTX_free(ctx);
  return out;
}

std::string BuildFingerprint() {
  std::lock_guard lk(S().mu);
  return S().fingerprint;
}

bool SkipMigrate() { return S().skip.load(); }

void InitSkipMigrate(Session& db) {
  if (!SharedDbEnabled() || db.DryRun()) return;
  std::string fp = ComputeFingerprint();
  {
    std::lock_guard lk(S().mu);
    S().fingerprint = fp;
  }
  if (fp.empty()) return;
  auto exists = db.Exec("SELECT to_regclass('nurv_migration_mark') IS NOT NULL");
  if (!exists || exists->empty() || exists->Text(0, 0) != "t") return;
  auto n = db.Count<MigrationMark>(Query().Eq("fingerprint", fp));
  S().skip = n && *n > 0;
}

void RecordMigrationFailure(std::string_view what, const Error& err) {
  std::string line = std::string(what) + ": " + err.Text();
  spdlog::error("schema migration failed, {}", line);
  std::lock_guard lk(S().mu);
  if (!S().failures.empty()) S().failures += "; ";
  S().failures += line;
}

std::optional<std::string> MigrationFailure() {
  std::lock_guard lk(S().mu);
  if (S().failures.empty()) return std::nullopt;
  return S().failures;
}

void ResetSharedDbStateForTest() {
  std::lock_guard lk(S().mu);
  S().enabled = false;
  S().owner_email.clear();
  S().fingerprint.clear();
  S().skip = false;
  S().failures.clear();
}

}  // namespace nurv::base
