// The engine's record of one direct-path load, kept in the TableState while
// the load runs: the client layer's CliDirPathLoad is its whole body.
#pragma once

#include "client/cli_records.h"

struct ApiLoadRecord {
    CliDirPathLoad load;
};
static_assert(sizeof(ApiLoadRecord) == sizeof(CliDirPathLoad));
