// BudgetAlertEngine: watches budgets every 4 hours and sends threshold
// alerts (all-in-one and web modes start it; the shutdown hook stops it).
//
// This build has no budgets yet: the engine keeps its running state and logs
// its start and stop, and checks nothing. The budget subsystem replaces it in
// this package.
//
// Thread safety: StartMonitoring and StopMonitoring may be called from any
// thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace nurv::base {
class NurvDB;
}
namespace nurv::platform {
class ConfigEntry;
class LoggerEntry;
}  // namespace nurv::platform
namespace nurv::offer {
class OfferEntry;
}

namespace nurv::budget {

inline constexpr std::chrono::hours kDefaultMonitoringInterval{4};

class BudgetAlertEngine {
 public:
  BudgetAlertEngine(std::shared_ptr<base::NurvDB> db, std::shared_ptr<platform::ConfigEntry> config,
                    std::shared_ptr<platform::LoggerEntry> logger, std::shared_ptr<offer::OfferEntry> offer);

  // An interval of 0 or below means 4 h. When already running only logs the
  // warning "Budget alert monitoring is already running".
  void StartMonitoring(std::chrono::milliseconds interval);
  // When never started only logs the warning "Budget alert monitoring is not
  // running".
  void StopMonitoring();
  bool Running() const;

 private:
  std::shared_ptr<base::NurvDB> db_;
  std::shared_ptr<platform::ConfigEntry> config_;
  std::shared_ptr<platform::LoggerEntry> logger_;
  std::shared_ptr<offer::OfferEntry> offer_;
  mutable std::mutex mu_;
  bool running_ = false;
};

// The engine, not yet running.
std::shared_ptr<BudgetAlertEngine> NewBudgetAlertEngine(std::shared_ptr<base::NurvDB> db,
                                                        std::shared_ptr<platform::ConfigEntry> config,
                                                        std::shared_ptr<platform::LoggerEntry> logger,
                                                        std::shared_ptr<offer::OfferEntry> offer);

}  // namespace nurv::budget
