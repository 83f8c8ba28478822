#include "budget/alert_engine.h"

#include <spdlog/spdlog.h>

#include "platform/boot/log_entries.h"

namespace nurv::budget {

namespace {
std::shared_ptr<spdlog::logger> LoggerOf(const std::shared_ptr<platform::LoggerEntry>& e) {
  return e ? e->Logger() : spdlog::default_logger();
}
}  // namespace

BudgetAlertEngine::BudgetAlertEngine(std::shared_ptr<base::NurvDB> db, std::shared_ptr<platform::ConfigEntry> config,
                                     std::shared_ptr<platform::LoggerEntry> logger,
                                     std::shared_ptr<offer::OfferEntry> offer)
    : db_(std::move(db)), config_(std::move(config)), logger_(std::move(logger)), offer_(std::move(offer)) {}

void BudgetAlertEngine::StartMonitoring(std::chrono::milliseconds interval) {
  if (interval <= std::chrono::milliseconds::zero()) interval = kDefaultMonitoringInterval;
  std::lock_guard lock(mu_);
  if (running_) {
    LoggerOf(logger_)->warn("Budget alert monitoring is already running");
    return;
  }
  LoggerOf(logger_)->info("Starting budget alert monitoring interval={}s",
                          std::chrono::duration_cast<std::chrono::seconds>(interval).count());
  running_ = true;
}

void BudgetAlertEngine::StopMonitoring() {
  std::lock_guard lock(mu_);
  if (!running_) {
    LoggerOf(logger_)->warn("Budget alert monitoring is not running");
    return;
  }
  LoggerOf(logger_)->info("Stopping budget alert monitoring");
  running_ = false;
}

bool BudgetAlertEngine::Running() const {
  std::lock_guard lock(mu_);
  return running_;
}

std::shared_ptr<BudgetAlertEngine> NewBudgetAlertEngine(std::shared_ptr<base::NurvDB> db,
                                                        std::shared_ptr<platform::ConfigEntry> config,
                                                        std::shared_ptr<platform::LoggerEntry> logger,
                                                        std::shared_ptr<offer::OfferEntry> offer) {
  return std::make_shared<BudgetAlertEngine>(std::move(db), std::move(config), std::move(logger), std::move(offer));
}

}  // namespace nurv::budget
