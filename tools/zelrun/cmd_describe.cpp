// zelrun describe: the columns of a table as the describe road gives them.
#include <cstdio>

#include "platform/gate/driver/suite_read.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"
#include "tools/zelrun/value_text.h"

int zelrun_describe(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    TableArguments arguments;
    // The order matters: the library options are taken out of ctx.args first, and the table
    // arguments are read from what remains. A failure of the first skips the second, so error
    // holds the message of the one that failed.
    if (!zelrun_take_library_options(ctx, &options, &error) ||
        !zelrun_table_arguments(ctx, true, &arguments, &error)) {
        std::fprintf(stderr, "zelrun describe: %s\n", error.c_str());
        return 2;
    }
    return zelrun_with_library(ctx, "describe", &options, [&](SuiteEngine& engine, SuiteLibrary& library) {
        std::vector<SuiteColumn> columns;
        Status s = suite_describe_table(&engine, &library, arguments.table, arguments.dataset_options, &columns);
        if (s != 0) return zelrun_fail(ctx, s);
        std::printf("column\tkind\tlength\tformat\tinformat\tDBMS type\n");
        for (const SuiteColumn& c : columns) {
            // Fields are separated by tabs to match the heading. The format texts are temporaries,
            // which live until printf returns, so their c_str() pointers hold for the call.
            std::printf("%s\t%s\t%d\t%s\t%s\t%d\n", c.name.c_str(), zelrun_kind_text(c.kind), c.length,
                        zelrun_format_text(c.format, c.format_width, c.format_decimals).c_str(),
                        zelrun_format_text(c.informat, c.informat_width, c.informat_decimals).c_str(), c.dbms_type);
        }
        return 0;
    });
}
