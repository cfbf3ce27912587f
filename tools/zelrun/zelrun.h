// zelrun: plays the suite on the command line.
#pragma once

#include <string>
#include <vector>

#include "platform/gate/driver/suite.h"

struct ZelrunContext {
    std::string module_dir;
    TraceSettings trace{};
    std::vector<std::string> args;  // the command's own arguments
    std::vector<HostLoginScriptEntry> login_script;  // answers of the login window
    Host* host = nullptr;
};

struct ZelrunCommand {
    const char* name;
    const char* summary;
    const char* usage;  // shown by --help
    int (*run)(ZelrunContext& ctx);
};

// Prints the host's text of a failed status and the status line; returns 1.
int zelrun_fail(ZelrunContext& ctx, Status status);

int zelrun_version(ZelrunContext& ctx);
int zelrun_start(ZelrunContext& ctx);
int zelrun_connect(ZelrunContext& ctx);
int zelrun_describe(ZelrunContext& ctx);
int zelrun_read(ZelrunContext& ctx);
int zelrun_sql(ZelrunContext& ctx);
int zelrun_exec(ZelrunContext& ctx);
int zelrun_load(ZelrunContext& ctx);
int zelrun_acdata(ZelrunContext& ctx);
