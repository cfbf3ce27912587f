// A host, an engine and a connected library around one table command.
#include "tools/zelrun/table_session.h"

#include <cstdio>

#include "common/trace.h"
#include "platform/gate/driver/suite_connect.h"
#include "tools/zelrun/host_setup.h"
#include "tools/zelrun/library_options.h"

// Parses what the library options left over, then wraps a command's work in a host, an engine and
// a connected library. These are set up in that order and given back in reverse, each step running
// only if the one before it succeeded. The exit code keeps the first failure, so trouble while
// closing is reported only when the work itself returned 0.
bool zelrun_table_arguments(ZelrunContext& ctx, bool dataset_options_allowed, TableArguments* arguments,
                            std::string* error) {
    bool have_table = false;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Where the option is not allowed, it falls to the next branch and is reported as
        // unexpected.
        if (a == "--dsoptions" && dataset_options_allowed) {
            if (i + 1 >= ctx.args.size()) {
                *error = "--dsoptions needs a value";
                return false;
            }
            arguments->dataset_options = ctx.args[++i];
        } else if (a.rfind("--", 0) == 0 || have_table) {
            *error = "unexpected argument '" + a + "'";
            return false;
        } else {
            arguments->table = a;
            have_table = true;
        }
    }
    if (!have_table) {
        *error = "needs a TABLE";
        return false;
    }
    return true;
}

int zelrun_with_library(ZelrunContext& ctx, const char* command, std::string* options,
                        const std::function<int(SuiteEngine& engine, SuiteLibrary& library)>& work) {
    if (zelrun_host(ctx) == nullptr) {
        wipe_secret(options->data(), options->size());
        std::fprintf(stderr, "zelrun %s: the host could not be created\n", command);
        return 1;
    }
    SuiteEngine engine;
    int rc = 0;
    Status s = suite_engine_start(ctx.host, &engine);
    if (s != 0) {
        wipe_secret(options->data(), options->size());
        rc = zelrun_fail(ctx, s);
    } else {
        SuiteLibrary library;
        s = suite_library_open(&engine, kZelrunLibraryName, *options, &library);
        // The wipe must follow the open, which reads the options, and comes before the status test
        // so that both outcomes pass it.
        wipe_secret(options->data(), options->size());
        if (s != 0) {
            rc = zelrun_fail(ctx, s);
        } else {
            rc = work(engine, library);
            s = suite_library_disconnect(&library);
            if (rc == 0 && s != 0) rc = zelrun_fail(ctx, s);
        }
        // Reached after a failed open as well as after a disconnect.
        suite_library_free(&library);
        s = suite_engine_end(&engine);
        if (rc == 0 && s != 0) rc = zelrun_fail(ctx, s);
    }
    host_destroy(ctx.host);
    // zelrun_fail tests this pointer, so a later call prints the status line without using the
    // destroyed host.
    ctx.host = nullptr;
    return rc;
}
