// zelrun connect: assigns a library, prints its information and that of
// one table (DUAL unless a name is given), and disconnects.
#include <cstdio>

#include "common/trace.h"
#include "platform/gate/driver/suite_connect.h"
#include "tools/zelrun/host_setup.h"
#include "tools/zelrun/library_options.h"

namespace {

void print(const SuiteInformation& information) {
    std::printf("%s\n", information.heading.c_str());
    for (const SuiteInfoItem& item : information.items)
        std::printf("  %s%s\n", item.label.c_str(), item.value.c_str());
}

}  // namespace

int zelrun_connect(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    if (!zelrun_take_library_options(ctx, &options, &error)) {
        std::fprintf(stderr, "zelrun connect: %s\n", error.c_str());
        return 2;
    }
    // Library options have been taken out of ctx.args by now, so what is left should be the table
    // name or nothing.
    if (ctx.args.size() > 1) {
        // The options can hold a password, so they are wiped before this early return.
        wipe_secret(options.data(), options.size());
        std::fprintf(stderr, "zelrun connect: takes at most one table name\n");
        return 2;
    }
    std::string table = ctx.args.empty() ? "DUAL" : ctx.args[0];
    if (zelrun_host(ctx) == nullptr) {
        wipe_secret(options.data(), options.size());
        std::fprintf(stderr, "zelrun: the host could not be created\n");
        return 1;
    }
    SuiteEngine engine;
    Status s = suite_engine_start(ctx.host, &engine);
    int rc = 0;
    if (s != 0) {
        rc = zelrun_fail(ctx, s);
    } else {
        SuiteLibrary library;
        s = suite_library_open(&engine, kZelrunLibraryName, options, &library);
        // Wiped before the status is looked at, so that success and failure are both covered.
        wipe_secret(options.data(), options.size());
        if (s != 0) {
            rc = zelrun_fail(ctx, s);
            // A failure after the logon leaves the connection open.
            if (library.request != nullptr && library.request->connection != nullptr)
                suite_library_disconnect(&library);
        } else {
            std::printf("library %s connected\n", kZelrunLibraryName);
            SuiteInformation information;
            // Each step runs only while s is 0, so the library's information is still printed when
            // the table's can't be read.
            s = suite_library_information(&library, &information);
            if (s == 0) print(information);
            if (s == 0) s = suite_table_information(&library, table, &information);
            if (s == 0) print(information);
            Status d = suite_library_disconnect(&library);
            // The disconnect happens even after a failed query, but its status counts only if
            // nothing failed before: the first error is the one reported.
            if (s == 0) s = d;
            if (s != 0) {
                rc = zelrun_fail(ctx, s);
            } else {
                std::printf("library %s disconnected\n", kZelrunLibraryName);
            }
        }
        // Released in the reverse order of creation: library, engine, then host.
        suite_library_free(&library);
        s = suite_engine_end(&engine);
        // A failure at the engine's end sets the exit code only when the work itself went well, so
        // an earlier code is not overwritten.
        if (rc == 0 && s != 0) rc = zelrun_fail(ctx, s);
    }
    host_destroy(ctx.host);
    return rc;
}
