// zelrun exec: statements passed through to Oracle one after another on a
// library's connection, as the suite's SQL procedure passes its EXECUTE
// statements (EXEC name(...) calls a stored procedure). The statements
// are not echoed: one may hold a secret.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_pass_through.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"

int zelrun_exec(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    if (!zelrun_take_library_options(ctx, &options, &error)) {
        std::fprintf(stderr, "zelrun exec: %s\n", error.c_str());
        return 2;
    }
    if (ctx.args.empty()) {
        std::fprintf(stderr, "zelrun exec: takes one SQL statement or more\n");
        return 2;
    }
    for (const std::string& a : ctx.args) {
        if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "zelrun exec: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    const std::vector<std::string> statements = ctx.args;
    return zelrun_with_library(ctx, "exec", &options, [&](SuiteEngine&, SuiteLibrary& library) {
        // One session for all, as one EXECUTE after another of the SQL
        // procedure: a change stays pending until a COMMIT among them.
        SuitePassThrough session;
        Status s = suite_pass_through_open(&library, &session);
        size_t run = 0;
        for (size_t i = 0; s == 0 && i < statements.size(); ++i) {
            std::string text = statements[i];
            Status r = suite_pass_through_execute(&session, &text);
            if (status_is_error(r)) {
                std::fprintf(stderr, "zelrun exec: statement %zu failed\n", i + 1);
                s = r;
                break;
            }
            // A note (no row touched) is shown; the statement counts as run.
            if (r != 0) std::fprintf(stderr, "%s\n", suite_status_message(ctx.host, r).c_str());
            ++run;
        }
        if (s != 0) {
            int rc = zelrun_fail(ctx, s);
            suite_pass_through_close(&session);
            return rc;
        }
        s = suite_pass_through_close(&session);
        if (s != 0) return zelrun_fail(ctx, s);
        std::fprintf(stderr, "%zu statement%s run\n", run, run == 1 ? "" : "s");
        return 0;
    });
}
