// zelrun read: the rows of a table through the read road, each value
// written with its column's format.
#include <cstdio>

#include "platform/gate/driver/suite_read.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"
#include "tools/zelrun/value_text.h"

// Takes the library options first and TABLE with its optional --dsoptions second, so the second
// parser sees just what the first left in ctx.args. The whole result is fetched before the header
// is printed, so a failed read prints no partial table. Rows go to standard output and the count
// to standard error, which lets the table be piped on its own.
int zelrun_read(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    TableArguments arguments;
    if (!zelrun_take_library_options(ctx, &options, &error) ||
        !zelrun_table_arguments(ctx, true, &arguments, &error)) {
        std::fprintf(stderr, "zelrun read: %s\n", error.c_str());
        return 2;
    }
    return zelrun_with_library(ctx, "read", &options, [&](SuiteEngine& engine, SuiteLibrary& library) {
        SuiteReadResult result;
        Status s = suite_read_table(&engine, &library, arguments.table, arguments.dataset_options, &result);
        if (s != 0) return zelrun_fail(ctx, s);
        for (size_t i = 0; i < result.columns.size(); ++i)
            std::printf("%s%s", i > 0 ? "\t" : "", result.columns[i].name.c_str());
        std::printf("\n");
        for (const SuiteRow& row : result.rows) {
            // Both sizes bound the loop because row[i] and columns[i] are read together: 3 values
            // under 5 columns print 3 fields.
            for (size_t i = 0; i < row.size() && i < result.columns.size(); ++i)
                std::printf("%s%s", i > 0 ? "\t" : "", zelrun_value_text(ctx.host, result.columns[i], row[i]).c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
        std::fprintf(stderr, "%zu rows read\n", result.rows.size());
        return 0;
    });
}
