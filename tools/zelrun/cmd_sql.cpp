// zelrun sql: statements run on a library's connection, one per line of a
// file (or of standard input), each committed. It makes and fills tables
// for the demonstration.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/gate/driver/suite_sql.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"

// Reads the whole script into memory before a host or connection exists, so an unreadable file
// costs no login, then feeds it to the library's connection line by line. The library options must
// be taken out first, since the choice between --file and standard input rests on what is left in
// ctx.args. The first failing statement ends the run with code 1, after the ones before it have
// run.
int zelrun_sql(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    if (!zelrun_take_library_options(ctx, &options, &error)) {
        std::fprintf(stderr, "zelrun sql: %s\n", error.c_str());
        return 2;
    }
    std::string text;
    if (ctx.args.size() == 2 && ctx.args[0] == "--file") {
        std::ifstream file(ctx.args[1], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "zelrun sql: cannot read %s\n", ctx.args[1].c_str());
            return 2;
        }
        std::stringstream content;
        content << file.rdbuf();
        text = content.str();
    } else if (ctx.args.empty()) {
        std::stringstream content;
        content << std::cin.rdbuf();
        text = content.str();
    } else {
        std::fprintf(stderr, "zelrun sql: takes --file FILE, or the statements on standard input\n");
        return 2;
    }
    return zelrun_with_library(ctx, "sql", &options, [&](SuiteEngine&, SuiteLibrary& library) {
        std::istringstream lines(text);
        std::string line;
        int count = 0;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            // getline cuts at the line feed alone; a carriage return left behind would make an
            // empty line look like a statement.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t first = line.find_first_not_of(" \t");
            // The npos test must come first, as compare throws when its start lies past the end.
            if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
            std::string message;
            int32_t r = suite_library_run_sql(&library, line.substr(first), &message);
            if (r != 0) {
                // The statement itself is not echoed: it may hold a secret.
                std::fprintf(stderr, "zelrun sql: line %d failed: %s\n", number, message.c_str());
                return 1;
            }
            ++count;
        }
        std::fprintf(stderr, "%d statements run\n", count);
        return 0;
    });
}
