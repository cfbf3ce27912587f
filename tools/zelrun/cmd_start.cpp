// zelrun start: creates an engine and ends it.
#include <cstdio>

#include "tools/zelrun/host_setup.h"

// Brings up a host, starts an engine on it, prints the client module's name and ends the engine.
// The host is destroyed last, on success and failure alike, because the engine runs on it.
int zelrun_start(ZelrunContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "zelrun start: takes no arguments\n");
        return 2;
    }
    if (zelrun_host(ctx) == nullptr) {
        std::fprintf(stderr, "zelrun: the host could not be created\n");
        return 1;
    }
    SuiteEngine engine;
    Status s = suite_engine_start(ctx.host, &engine);
    if (s != 0) {
        // The message text is fetched through ctx.host, so this must come before host_destroy.
        int rc = zelrun_fail(ctx, s);
        host_destroy(ctx.host);
        return rc;
    }
    std::printf("client module: %s\n", suite_client_module_name(engine).c_str());
    s = suite_engine_end(&engine);
    int rc = s != 0 ? zelrun_fail(ctx, s) : 0;
    host_destroy(ctx.host);
    return rc;
}
