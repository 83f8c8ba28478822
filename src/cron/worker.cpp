#include "cron/worker.h"

namespace nurv::cron {

std::shared_ptr<Worker> NewWorker(Worker::Deps deps) { return std::make_shared<Worker>(std::move(deps)); }

}  // namespace nurv::cron
