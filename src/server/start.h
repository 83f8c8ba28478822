// The start-up and shutdown of nurv-server, in this order:
//
//   1. process defaults: TZ is Asia/Shanghai when unset or empty;
//   2. the JWT signer "nurv" is registered (the HTTP server's token check
//      finds it while the document is read) and becomes GlobalJwtSigner,
//      beside the docs tree "nurv";
//   3. the application is built from the boot document (entries built, none
//      started); the mode keys are checked;
//   4. the migration lock is taken (shared-database mode only);
//   5. the entries start (databases connected and created, the HTTP server
//      listening);
//   6. the wiring record (global/entries.h);
//   7. the JWT keys are loaded;
//   8. the provider adapters are initialised;
//   9. the mapping defaults are migrated;
//  10. the migration lock is released;
//  11. the mode: the budget engine (all-in-one, web), the routes of the API
//      packages (not in worker mode), checked (Router::Check: a duplicate or
//      malformed route ends the process), the API description;
//  12. the job engine starts; the HTTP server turns ready (until then API
//      paths answer 503 and the ready endpoint "not ready"); the ready line;
//  13. the shutdown hook "Stop Nurv" is registered;
//  14. the process waits for SIGHUP, SIGINT, SIGTERM or SIGQUIT;
//  15. the hooks run ("Stop Nurv": the node row is removed, the job engine
//      and the budget engine stop), then the entries stop;
//  16. Run returns 0.
//
// Every failure before the process serves writes its message to standard
// error and ends the process with status 1.
#pragma once

namespace nurv::server {

// TZ defaults to Asia/Shanghai (program initialisation).
void ApplyProcessDefaults();

int Run(int argc, char** argv);

}  // namespace nurv::server
