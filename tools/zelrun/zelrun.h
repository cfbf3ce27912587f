// zelrun: plays the suite on the command line.
#pragma once

#include <string>
#include <vector>

#include "platform/gate/driver/suite.h"

struct ZelrunContext {
    std::string module_dir;
    TraceSettings trace{};
    std::vector<std::string> args;  // the command's own arguments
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
