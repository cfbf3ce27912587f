// zelrun acdata: the suite's table-describe procedure over qbdescrb, with
// the ACDATA record of each column. The procedure takes USER, PASSWORD and
// PATH only; they come from the library options.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/trace.h"
#include "platform/gate/driver/suite_procedures.h"
#include "tools/zelrun/host_setup.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// NAME=VALUE words of the options (a value may stand in quotes); only
// USER, PASSWORD and PATH are taken.
SuiteProcedureLogin login_of(const std::string& options) {
    SuiteProcedureLogin login;
    size_t i = 0;
    while (i < options.size()) {
        while (i < options.size() && options[i] == ' ') ++i;
        const size_t equals = options.find('=', i);
        if (equals == std::string::npos) break;
        const std::string name = upper(options.substr(i, equals - i));
        size_t start = equals + 1;
        size_t end = start;
        std::string value;
        if (start < options.size() && (options[start] == '\'' || options[start] == '"')) {
            end = options.find(options[start], start + 1);
            if (end == std::string::npos) end = options.size();
            value = options.substr(start + 1, end - start - 1);
            ++end;
        } else {
            end = options.find(' ', start);
            if (end == std::string::npos) end = options.size();
            value = options.substr(start, end - start);
        }
        if (name == "USER") login.user = value;
        if (name == "PASSWORD" || name == "PW" || name == "PASS") login.password = value;
        if (name == "PATH") login.path = value;
        wipe_secret(value.data(), value.size());
        i = end;
    }
    return login;
}

}  // namespace

int zelrun_acdata(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    TableArguments arguments;
    if (!zelrun_take_library_options(ctx, &options, &error) ||
        !zelrun_table_arguments(ctx, false, &arguments, &error)) {
        wipe_secret(options.data(), options.size());
        std::fprintf(stderr, "zelrun acdata: %s\n", error.c_str());
        return 2;
    }
    SuiteProcedureLogin login = login_of(options);
    wipe_secret(options.data(), options.size());
    if (zelrun_host(ctx) == nullptr) {
        wipe_secret(login.password.data(), login.password.size());
        std::fprintf(stderr, "zelrun acdata: the host could not be created\n");
        return 1;
    }
    std::vector<ACDATA> columns;
    std::string message;
    Status s = suite_procedure_describe(ctx.host, login, arguments.table, &columns, &message);
    wipe_secret(login.password.data(), login.password.size());
    int rc = 0;
    if (s != 0) {
        if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
        std::fprintf(stderr, "status 0x%08X\n", static_cast<unsigned>(s));
        rc = 1;
    } else {
        std::printf("COLNAME\tCOLTYPE\tCOLLEN\tscale\tCOLCODE\ttype\tnullable\n");
        for (const ACDATA& a : columns) {
            std::string name(a.name, sizeof a.name);
            name.erase(name.find_last_not_of(' ') + 1);
            std::printf("%s\t%s\t%u\t%d\t%u\t%c\t%u\n", name.c_str(),
                        std::string(a.type_text, strnlen(a.type_text, sizeof a.type_text)).c_str(), a.length, a.scale,
                        a.oracle_type, a.type_letter, a.nullable);
        }
    }
    host_destroy(ctx.host);
    ctx.host = nullptr;
    return rc;
}
