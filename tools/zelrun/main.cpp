// Argument handling: options common to every command may stand before or
// after the command's name.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/zelrun/zelrun.h"

namespace {

const ZelrunCommand kCommands[] = {
    {"version", "load each module and print its version texts", "zelrun version", &zelrun_version},
    {"start", "create an engine and end it", "zelrun start", &zelrun_start},
    {"connect", "assign a library, print its information and disconnect",
     "zelrun connect (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] [TABLE]\n"
     "  --libname-file   options read from a file: use it for options that hold a password\n"
     "  --login-file     answers of the login window, one per line: USER<TAB>PASSWORD<TAB>PATH or cancel\n"
     "  TABLE            the table whose member information is printed (default DUAL)",
     &zelrun_connect},
    {"describe", "print the columns of a table as the describe road gives them",
     "zelrun describe (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] TABLE "
     "[--dsoptions \"OPTIONS\"]\n"
     "  prints per column: name, kind, length, format, informat and DBMS type code",
     &zelrun_describe},
    {"read", "read a table through the read road and print its rows",
     "zelrun read (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] TABLE "
     "[--dsoptions \"OPTIONS\"]\n"
     "  prints a header of column names and one tab-separated line per row, each value written with\n"
     "  its column's format (a missing value as a period); standard error ends with \"N rows read\"",
     &zelrun_read},
    {"sql", "run SQL statements on a library's connection, one per line, each committed",
     "zelrun sql (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] [--file FILE]\n"
     "  the statements come from FILE or standard input; empty lines and lines starting with -- are skipped",
     &zelrun_sql},
    {"exec", "pass SQL statements through to Oracle on a library's connection",
     "zelrun exec (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] \"SQL\" [\"SQL\" ...]\n"
     "  each statement runs as the suite's pass-through EXECUTE runs it, in order, in one session, until one\n"
     "  fails; changes need a COMMIT among them; EXEC name(...) calls a stored procedure",
     &zelrun_exec},
    {"load", "create a table from a CSV file and insert its rows through the write road",
     "zelrun load (--libname \"OPTIONS\" | --libname-file FILE) [--login-file FILE] TABLE FILE.csv "
     "[--dsoptions \"OPTIONS\"]\n"
     "  the first line describes the columns as NAME:FORMAT ($20. 8.2 BEST12. DATE9. DATETIME26.6 TIME8.); each\n"
     "  further line is a row: dates YYYY-MM-DD, datetimes YYYY-MM-DD HH:MM:SS[.f], times HH:MM:SS[.f], an empty\n"
     "  field or . a missing number, \"...\" a quoted field; standard error ends with \"N rows loaded\"",
     &zelrun_load},
    {"acdata", "run the suite's table-describe procedure and print each column's ACDATA record",
     "zelrun acdata (--libname \"OPTIONS\" | --libname-file FILE) TABLE\n"
     "  the procedure takes USER, PASSWORD and PATH of the options; TABLE is quoted unless it holds a period or\n"
     "  starts with a double quote; prints per column: COLNAME, COLTYPE, COLLEN, scale, COLCODE, type letter, nullable",
     &zelrun_acdata},
};

// The modules of the build zelrun belongs to: <bin>/../modules.
std::string default_module_dir() {
    char path[4096];
    // readlink writes no terminating null, so one byte is held back for the one set below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // Without the link the directory is relative, and so depends on where zelrun is started.
    if (n <= 0) return "modules";
    path[n] = '\0';
    std::string exe(path);
    // The path is cut at its last slash twice: /opt/z/bin/zelrun gives /opt/z/bin, then /opt/z,
    // and so /opt/z/modules.
    std::string bin = exe.substr(0, exe.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/modules";
}

// Sets flags and never clears one, so repeated --trace options add up.
bool parse_trace(const std::string& list, TraceSettings* trace) {
    size_t start = 0;
    // The test allows start to equal the size, so an empty kind is seen and refused: "sql," gives
    // "sql", then "" at position 4, and returns false. After a last good kind, start is one past
    // the size and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string kind = list.substr(start, end - start);
        // These tests are not exclusive, so "all" passes through each of them. A new kind needs a
        // line here and a place in the refusal test below, or it would be set and still refused.
        if (kind == "dbms" || kind == "all") trace->dbms_call = 1;
        if (kind == "entry" || kind == "all") trace->routine_entry = 1;
        if (kind == "threads" || kind == "all") trace->threaded_read = 1;
        if (kind == "timing" || kind == "all") trace->timing = 1;
        if (kind == "brief" || kind == "all") trace->brief = 1;
        if (kind == "sql" || kind == "all") trace->sql_text[0] = trace->sql_text[1] = 1;
        if (kind == "totals" || kind == "all") trace->timing_totals = 1;
        if (kind != "dbms" && kind != "entry" && kind != "threads" && kind != "timing" && kind != "brief" &&
            kind != "sql" && kind != "totals" && kind != "all")
            return false;
        start = end + 1;
    }
    return true;
}

// The caller picks the stream: standard output when help was asked for, standard error on misuse.
void usage(FILE* out) {
    std::fprintf(out, "usage: zelrun [--trace KINDS] [--modules DIR] COMMAND [options]\n\ncommands:\n");
    for (const ZelrunCommand& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\ncommon options:\n"
                 "  --trace KINDS   comma-separated: dbms, entry, threads, timing, brief, sql, totals, or all\n"
                 "  --modules DIR   the module directory (default: the modules of this build)\n"
                 "  --help          this text, or a command's own with COMMAND --help\n");
}

}  // namespace

// Needs ctx.host to be either alive or null, as the text comes from it; with null just the status
// line is printed. The fixed result lets a caller return this call directly as its exit code.
int zelrun_fail(ZelrunContext& ctx, Status status) {
    std::string text = ctx.host != nullptr ? suite_status_message(ctx.host, status) : std::string();
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    std::fprintf(stderr, "status 0x%08X\n", static_cast<unsigned>(status));
    return 1;
}

int main(int argc, char** argv) {
    ZelrunContext ctx;
    ctx.module_dir = default_module_dir();
    const ZelrunCommand* command = nullptr;
    bool help = false;
    // For example, "--trace sql read T --libname O" sets the trace, picks read and leaves T,
    // --libname and O in ctx.args.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--trace" || a == "--modules") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zelrun: %s needs a value\n", a.c_str());
                return 2;
            }
            std::string v = argv[++i];
            if (a == "--modules") {
                // Replaces the default set before the loop; the last --modules given wins.
                ctx.module_dir = v;
            } else if (!parse_trace(v, &ctx.trace)) {
                std::fprintf(stderr, "zelrun: unknown trace kind in '%s'\n", v.c_str());
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            // Noted but not acted on yet, so that --help gives a command's own text whether it
            // stands before or after the name.
            help = true;
        } else if (command == nullptr && a.rfind("--", 0) != 0) {
            // The pointer stays valid after the loop because c refers to an element of the static
            // table.
            for (const ZelrunCommand& c : kCommands)
                if (a == c.name) command = &c;
            if (command == nullptr) {
                std::fprintf(stderr, "zelrun: unknown command '%s'\n", a.c_str());
                usage(stderr);
                return 2;
            }
        } else {
            // An unknown option ahead of the command lands here too, and the word after it is then
            // tried as the command. Options with values, such as --libname, must therefore follow
            // the command's name.
            ctx.args.push_back(a);
        }
    }
    if (command == nullptr) {
        usage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (help) {
        std::printf("usage: %s\n%s\n", command->usage, command->summary);
        return 0;
    }
    return command->run(ctx);
}
