// The sync job kind: account, bill and resource synchronisations enqueued on
// the user's sync queue and worked by the job engine.
//
// This build has no sync kind yet: Register adds nothing to the engine. The
// sync kind replaces it in this package.
#pragma once

namespace nurv::jobs {
class Manager;
}

namespace nurv::async {

// Adds the worker of the sync job kind to the engine.
void Register(jobs::Manager& manager);

}  // namespace nurv::async
