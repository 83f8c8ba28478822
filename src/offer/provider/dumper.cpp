#include "offer/provider/dumper.h"

#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

#include "offer/pkg/files.h"
#include "platform/boot/cursor.h"

namespace nurv::offer::provider {
namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Provider>, std::less<>> providers;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

void Info(platform::Cursor& cursor, const std::string& message) {
  if (cursor.Logger()) {
    cursor.Logger()->info(message);
  } else {
    spdlog::info(message);
  }
}

}  // namespace

void Register(std::shared_ptr<Provider> provider) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  std::string name = provider->Name();
  r.providers[name] = std::move(provider);
}

std::shared_ptr<Provider> Lookup(std::string_view name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  auto it = r.providers.find(name);
  return it == r.providers.end() ? nullptr : it->second;
}

std::vector<std::string> RegisteredNames() {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  std::vector<std::string> out;
  for (const auto& [name, _] : r.providers) out.push_back(name);
  return out;
}

Status DumpDocument(platform::Cursor& cursor, std::string_view cloud, std::string_view kind, std::string_view key,
                    const std::function<Result<std::string>()>& gather) {
  platform::Operation op = cursor.ClickNamed(fmt::format("Dump{}", cloud));
  std::string what = fmt::format("{} {}", cloud, kind);
  Info(cursor, "Start dump " + what);
  struct Finished {
    platform::Cursor& cursor;
    const std::string& what;
    ~Finished() { Info(cursor, "Finished dump " + what); }
  } finished{cursor, what};
  auto doc = gather();
  if (!doc) return Fail(doc.error());
  return pkg::AtomicWriteFile(std::string(key), *doc);
}

}  // namespace nurv::offer::provider
