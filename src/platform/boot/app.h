// App: the application boot framework. It reads one YAML boot document into
// entries kept by kind and name, starts them in order, runs named shutdown
// hooks and stops the entries in reverse order when a stop signal arrives.
//
//   platform::App app;
//   app.AddEntry(signer);                                   // before the document
//   platform::RegisterStandardKinds(app);                   // config, logger, event
//   app.RegisterKind("postgres", pgentry::Factory);         // a plug-in kind
//   if (auto st = app.Load(kBootDocument, argc, argv); !st) die(st.error());
//   if (auto st = app.Bootstrap(); !st) die(st.error());
//   auto config = app.FindAs<platform::ConfigEntry>("ConfigEntry", "nurv");
//   app.AddShutdownHook("Stop Nurv", [&] { jobs.Stop(); });
//   app.WaitForShutdownSignal();
//   app.Shutdown();
//
// The document. The built-in text is replaced by the file given with the
// framework's one command-line option, `--boot <file>` (or `--boot=<file>`).
// Before any entry is built:
//
// 1. Environment overrides. A variable NURV_BOOT_<PATH>=<value> overrides one
//    value of the document. <PATH> is a walk from the top of the document,
//    words separated by "_", compared without regard to case:
//      - in a map, the longest run of words that equals a key (a key's "_" is
//        matched by the "_" between words: NURV_BOOT_A_B reaches "a_b" before
//        "a" then "b");
//      - in a list, an item whose `name` equals the run of words (characters
//        other than letters and digits in the name count as "_"), or the
//        item's index;
//      - a missing map key is created, one level per word, in lower case (keys
//        are read without regard to case).
//    The value replaces a scalar as text; over a list or a map, or when it
//    starts with "[" or "{", it is read as YAML. Examples, for the document
//      gin:      [{name: nurv, port: 8080}]
//      postgres: [{name: nurv, database: [{name: Nurv, maxOpenConn: 30}]}]
//      config:   [{name: nurv, content: {mode: {web: false}}}]
//    NURV_BOOT_GIN_NURV_PORT=9090, NURV_BOOT_POSTGRES_NURV_PASS=secret,
//    NURV_BOOT_POSTGRES_NURV_DATABASE_NURV_MAXOPENCONN=50,
//    NURV_BOOT_CONFIG_NURV_CONTENT_MODE_WEB=true. Variables are applied in the
//    order of their names; one whose path cannot be walked is logged and
//    ignored.
// 2. The domain filter. The deployment domain is the environment variable
//    DOMAIN. In every top-level section that is a list, an item whose `domain`
//    is neither empty, "*" nor the deployment domain is left out, and so is an
//    item whose `enabled` is false; among the remaining items of one `name`
//    the first is kept, and a later one replaces it only when its `domain` is
//    neither empty nor "*". A top-level map section with such a `domain` is
//    left out whole.
//
// Entry kinds. RegisterKind ties a top-level section (matched without regard
// to case) to a factory that builds entries from it; factories run in the
// order of registration, each with the filtered section, and only when the
// section is present. Sections without a registered kind are left for their
// readers (Document()).
//
// Thread safety: Load, Bootstrap, Shutdown and the registration calls belong
// to the main task. Find* may be called from any thread once Load returned.
// RequestShutdown may be called from any thread or signal context.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {

class App;

// Builds the entries of one section (a list of items or a map, as written).
using EntryFactory =
    std::function<Result<std::vector<std::shared_ptr<Entry>>>(const YAML::Node& section, App& app)>;

// The prefix of environment overrides of the boot document.
inline constexpr std::string_view kEnvOverridePrefix = "NURV_BOOT_";

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Adds an entry kind built from `section` of the document.
  void RegisterKind(std::string section, EntryFactory factory);
  // Adds an entry built outside the document (before or after Load). Fails
  // when an entry of the same kind and name exists.
  Status AddEntry(std::shared_ptr<Entry> entry);

  // Reads the command line (only --boot <file>), then LoadDocument with the
  // file's text or `builtin`.
  Status Load(std::string_view builtin, int argc, const char* const* argv);
  // Parses the text, applies the environment overrides and the domain filter,
  // and builds the entries of every registered kind. Nothing is started.
  Status LoadDocument(std::string_view text);

  // The document after overrides and filtering (a null node before Load).
  const YAML::Node& Document() const;
  // `app.name` of the document.
  const std::string& Name() const { return name_; }
  // The DOMAIN environment variable as it was at Load.
  const std::string& Domain() const { return domain_; }

  std::shared_ptr<Entry> Find(std::string_view kind, std::string_view name) const;
  template <class T>
  std::shared_ptr<T> FindAs(std::string_view kind, std::string_view name) const {
    return std::dynamic_pointer_cast<T>(Find(kind, name));
  }
  // Every entry of a kind, in the order they were added.
  std::vector<std::shared_ptr<Entry>> FindKind(std::string_view kind) const;

  // Bootstraps every entry in the order they were added. On a failure the
  // entries already started are interrupted in reverse order and the error,
  // naming the entry, is returned.
  Status Bootstrap();

  // A hook run by Shutdown before the entries are interrupted, in the order
  // of registration.
  void AddShutdownHook(std::string name, std::function<void()> hook);
  // Runs the hooks, then interrupts the started entries in reverse order.
  // Runs once; later calls do nothing.
  void Shutdown();

  // Blocks until SIGHUP, SIGINT, SIGTERM or SIGQUIT arrives (or
  // RequestShutdown is called) and returns the signal number (0 for
  // RequestShutdown). The handlers are installed by Bootstrap and here.
  static int WaitForShutdownSignal();
  // Wakes WaitForShutdownSignal as a signal would.
  static void RequestShutdown();
  // Installs the stop-signal handlers (idempotent).
  static void InstallSignalHandlers();

 private:
  struct Kind {
    std::string section;
    EntryFactory factory;
  };
  std::vector<Kind> kinds_;
  std::unique_ptr<YAML::Node> doc_;
  std::string name_;
  std::string domain_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<std::shared_ptr<Entry>> started_;
  std::vector<std::pair<std::string, std::function<void()>>> hooks_;
  bool shut_down_ = false;
};

// The environment variable DOMAIN, empty when unset.
std::string DeploymentDomain();
// This machine's host name, the instance label of process-wide metrics.
std::string InstanceName();

}  // namespace nurv::platform
