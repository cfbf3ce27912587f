// What the table commands share: the library given by the common library
// options is assigned and connected on a fresh host and engine, the
// command's work runs, and everything is given back.
#pragma once

#include <functional>
#include <string>

#include "tools/zelrun/zelrun.h"

// The arguments of a table command after the library options: one TABLE,
// and --dsoptions "OPTIONS" when allowed.
struct TableArguments {
    std::string table;
    std::string dataset_options;
};
// False with a message in *error on misuse.
bool zelrun_table_arguments(ZelrunContext& ctx, bool dataset_options_allowed, TableArguments* arguments,
                            std::string* error);

// Runs work with a connected library; the library options are wiped once
// the connection is made. Returns the command's exit code.
int zelrun_with_library(ZelrunContext& ctx, const char* command, std::string* options,
                        const std::function<int(SuiteEngine& engine, SuiteLibrary& library)>& work);
