// nurv-server: the HTTP JSON API and the background work of nurv in one
// long-lived process (server/start.h).
#include "server/start.h"

int main(int argc, char** argv) { return nurv::server::Run(argc, argv); }
