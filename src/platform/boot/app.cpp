#include "platform/boot/app.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/round.h"
#include "platform/boot/overrides.h"
#include "platform/boot/yaml_util.h"

extern char** environ;

namespace nurv::platform {

// ---- Environment overrides ------------------------------------------------

namespace {

// Upper case, every character other than a letter or digit as "_": the form
// in which keys and item names are compared with the words of a variable.
std::string Normalise(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    out.push_back(std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_');
  }
  return out;
}

YAML::Node ValueNode(const YAML::Node& existing, const std::string& value) {
  bool structured = existing.IsDefined() && (existing.IsMap() || existing.IsSequence());
  if (structured || value.starts_with('[') || value.starts_with('{')) {
    try {
      return YAML::Load(value);
    } catch (const std::exception& e) {
      spdlog::warn("boot override: value {:?} is no YAML ({}); used as text", value, e.what());
    }
  }
  return YAML::Node(value);
}

bool Walk(YAML::Node node, const std::vector<std::string>& words, size_t i, const std::string& value);

bool Descend(YAML::Node node, const std::string& key, const std::vector<std::string>& words, size_t j,
             const std::string& value) {
  if (j == words.size()) {
    node[key] = ValueNode(node[key], value);
    return true;
  }
  YAML::Node child = node[key];
  if (child.IsNull()) node[key] = YAML::Node(YAML::NodeType::Map);
  child.reset(node[key]);
  if (!child.IsMap() && !child.IsSequence()) return false;
  return Walk(child, words, j, value);
}

bool Walk(YAML::Node node, const std::vector<std::string>& words, size_t i, const std::string& value) {
  if (node.IsMap()) {
    for (size_t j = words.size(); j > i; --j) {
      std::string want = common::Join(std::span(words).subspan(i, j - i), "_");
      std::vector<std::string> keys;
      for (auto it = node.begin(); it != node.end(); ++it) {
        if (it->first.IsScalar() && Normalise(it->first.Scalar()) == want) keys.push_back(it->first.Scalar());
      }
      for (const auto& k : keys) {
        if (Descend(node, k, words, j, value)) return true;
      }
    }
    // No key: create the rest, one level per word, unless the first word
    // names a value that could not be walked (it is not replaced).
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it->first.IsScalar() && Normalise(it->first.Scalar()) == words[i]) return false;
    }
    YAML::Node cur = node;
    for (size_t k = i; k + 1 < words.size(); ++k) {
      std::string key = common::AsciiLower(words[k]);
      if (!cur[key].IsMap()) cur[key] = YAML::Node(YAML::NodeType::Map);
      YAML::Node next = cur[key];
      cur.reset(next);
    }
    cur[common::AsciiLower(words.back())] = ValueNode(YAML::Node(), value);
    return true;
  }
  if (node.IsSequence()) {
    for (size_t j = words.size(); j > i; --j) {
      std::string want = common::Join(std::span(words).subspan(i, j - i), "_");
      for (size_t idx = 0; idx < node.size(); ++idx) {
        YAML::Node item = node[idx];
        bool match = false;
        if (item.IsMap()) {
          std::string name = LenientString(Child(item, "name"));
          match = !name.empty() && Normalise(name) == want;
        }
        if (!match && j == i + 1 && !want.empty() &&
            std::all_of(want.begin(), want.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          match = std::to_string(idx) == want;
        }
        if (!match) continue;
        if (j == words.size()) {
          node[idx] = ValueNode(item, value);
          return true;
        }
        if ((item.IsMap() || item.IsSequence()) && Walk(item, words, j, value)) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> BootOverridesFromEnvironment() {
  std::vector<std::pair<std::string, std::string>> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    if (!kv.starts_with(kEnvOverridePrefix)) continue;
    size_t eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    out.emplace_back(std::string(kv.substr(kEnvOverridePrefix.size(), eq - kEnvOverridePrefix.size())),
                     std::string(kv.substr(eq + 1)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ApplyOverrides(YAML::Node& doc, const std::vector<std::pair<std::string, std::string>>& vars) {
  std::vector<std::string> failed;
  for (const auto& [path, value] : vars) {
    std::vector<std::string> words;
    bool bad = path.empty();
    size_t start = 0;
    while (!bad) {
      size_t us = path.find('_', start);
      std::string w = path.substr(start, us == std::string::npos ? std::string::npos : us - start);
      if (w.empty()) bad = true;
      words.push_back(Normalise(w));
      if (us == std::string::npos) break;
      start = us + 1;
    }
    if (bad || !Walk(doc, words, 0, value)) failed.push_back(path);
  }
  return failed;
}

// ---- App --------------------------------------------------------------------

App::App() : doc_(std::make_unique<YAML::Node>()) {}

App::~App() = default;

void App::RegisterKind(std::string section, EntryFactory factory) {
  kinds_.push_back({std::move(section), std::move(factory)});
}

Status App::AddEntry(std::shared_ptr<Entry> entry) {
  if (!entry) return Fail(Error::Plain("boot: no entry"));
  std::lock_guard lock(mu_);
  std::string kind = entry->Kind(), name = entry->Name();
  for (const auto& e : entries_) {
    if (e->Kind() == kind && e->Name() == name) {
      return Fail(Error::Plain(fmt::format("boot: entry {:?} of kind {} is defined twice", name, kind)));
    }
  }
  entries_.push_back(std::move(entry));
  return Ok();
}

Status App::Load(std::string_view builtin, int argc, const char* const* argv) {
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--boot" || a == "-boot") {
      if (i + 1 >= argc) return Fail(Error::Plain("--boot needs a file"));
      file = argv[++i];
    } else if (a.starts_with("--boot=")) {
      file = std::string(a.substr(7));
    } else {
      return Fail(Error::Plain(fmt::format("unknown option {:?}; the only option is --boot <file>", a)));
    }
  }
  if (file.empty()) return LoadDocument(builtin);
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(Error::Plain(fmt::format("boot file {}: {}", file, std::strerror(errno))));
  std::stringstream text;
  text << in.rdbuf();
  return LoadDocument(text.str());
}

Status App::LoadDocument(std::string_view text) {
  YAML::Node doc;
  try {
    doc = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return Fail(Error::Plain(fmt::format("boot document: {}", e.what())));
  }
  if (doc.IsNull() || !doc.IsDefined()) doc = YAML::Node(YAML::NodeType::Map);
  if (!doc.IsMap()) return Fail(Error::Plain("boot document: the top level must be a map of sections"));

  for (const auto& path : ApplyOverrides(doc, BootOverridesFromEnvironment())) {
    spdlog::warn("boot override {}{} names no value of the boot document; ignored", kEnvOverridePrefix, path);
  }

  domain_ = DeploymentDomain();
  std::vector<std::string> drop;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it->first.IsScalar()) continue;
    const std::string& key = it->first.Scalar();
    if (it->second.IsSequence()) {
      doc[key] = FilterItems(it->second, domain_);
    } else if (it->second.IsMap() && !DomainApplies(it->second, domain_)) {
      drop.push_back(key);
    }
  }
  for (const auto& k : drop) doc.remove(k);
  *doc_ = doc;

  auto name = ReadString(At(doc, "app.name"), "app.name");
  if (!name) return Fail(name.error());
  name_ = *name;

  for (const auto& kind : kinds_) {
    YAML::Node section = Child(doc, kind.section);
    if (!section.IsDefined() || section.IsNull()) continue;
    Result<std::vector<std::shared_ptr<Entry>>> built;
    try {
      built = kind.factory(section, *this);
    } catch (const std::exception& e) {
      return Fail(Error::Plain(fmt::format("boot document: section {}: {}", kind.section, e.what())));
    }
    if (!built) return Fail(built.error());
    for (auto& e : *built) {
      if (auto st = AddEntry(std::move(e)); !st) return st;
    }
  }
  return Ok();
}

const YAML::Node& App::Document() const { return *doc_; }

std::shared_ptr<Entry> App::Find(std::string_view kind, std::string_view name) const {
  std::lock_guard lock(mu_);
  for (const auto& e : entries_) {
    if (e->Kind() == kind && e->Name() == name) return e;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Entry>> App::FindKind(std::string_view kind) const {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<Entry>> out;
  for (const auto& e : entries_) {
    if (e->Kind() == kind) out.push_back(e);
  }
  return out;
}

Status App::Bootstrap() {
  InstallSignalHandlers();
  std::vector<std::shared_ptr<Entry>> entries;
  {
    std::lock_guard lock(mu_);
    entries = entries_;
  }
  for (const auto& e : entries) {
    if (std::find(started_.begin(), started_.end(), e) != started_.end()) continue;
    if (auto st = e->Bootstrap(); !st) {
      Error err = st.error();
      for (auto it = started_.rbegin(); it != started_.rend(); ++it) (*it)->Interrupt();
      started_.clear();
      return Fail(Error::Plain(fmt::format("entry {} ({}) failed to start: {}", e->Name(), e->Kind(), err.Text())));
    }
    started_.push_back(e);
  }
  return Ok();
}

void App::AddShutdownHook(std::string name, std::function<void()> hook) {
  hooks_.emplace_back(std::move(name), std::move(hook));
}

void App::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  for (auto& [name, hook] : hooks_) {
    spdlog::info("running shutdown hook {:?}", name);
    hook();
  }
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) (*it)->Interrupt();
  started_.clear();
}

// ---- Stop signals -----------------------------------------------------------

namespace {

int g_pipe[2] = {-1, -1};
std::once_flag g_install_once;

void OnSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] auto n = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

}  // namespace

void App::InstallSignalHandlers() {
  std::call_once(g_install_once, [] {
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
      spdlog::error("stop signals: pipe: {}", std::strerror(errno));
      return;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaction(sig, &sa, nullptr);
  });
}

int App::WaitForShutdownSignal() {
  InstallSignalHandlers();
  unsigned char b = 0;
  for (;;) {
    ssize_t n = ::read(g_pipe[0], &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void App::RequestShutdown() {
  InstallSignalHandlers();
  OnSignal(0);
}

std::string DeploymentDomain() {
  const char* d = std::getenv("DOMAIN");
  return d ? std::string(d) : std::string();
}

std::string InstanceName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof(buf) - 1) != 0) return "localhost";
  return buf;
}

}  // namespace nurv::platform
