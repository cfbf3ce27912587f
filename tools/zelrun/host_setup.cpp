// The host zelrun plays the suite in: its log and trace lines go to
// standard error.
#include "tools/zelrun/host_setup.h"

#include <cstdlib>

Host* zelrun_host(ZelrunContext& ctx) {
    HostConfig config;
    config.module_dir = ctx.module_dir;
    config.trace = ctx.trace;
    config.log.kind = HostSinkKind::kStderr;
    config.trace_sink.kind = HostSinkKind::kStderr;
    config.login_script = ctx.login_script;
    // The loader and the work directory of bulk loads, as the user's
    // environment names them.
    for (const char* name : {"SQLLDRPATH", "WORK"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') config.options[name] = value;
    }
    ctx.host = host_create(config);
    return ctx.host;
}
