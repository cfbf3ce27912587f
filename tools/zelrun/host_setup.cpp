// The host zelrun plays the suite in: its log and trace lines go to
// standard error.
#include "tools/zelrun/host_setup.h"

Host* zelrun_host(ZelrunContext& ctx) {
    HostConfig config;
    config.module_dir = ctx.module_dir;
    config.trace = ctx.trace;
    config.log.kind = HostSinkKind::kStderr;
    config.trace_sink.kind = HostSinkKind::kStderr;
    config.login_script = ctx.login_script;
    ctx.host = host_create(config);
    return ctx.host;
}
