// The suite's two procedures that run the back ends, as the host calls
// them: the table-describe procedure hands qbdescrb a DescribeRequest; the
// table-load procedure runs qbtblldr's entry, then its call-backs in the
// order of a load: dblet, dblct, dblint per row, commit, terminate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/procedure_records.h"
#include "platform/host/host.h"

// The connection values both procedures carry, blank padded into their
// records.
struct SuiteProcedureLogin {
    std::string user;
    std::string password;
    std::string path;
};

// One run of qbdescrb: its result; on 0 the ACDATA records, otherwise the
// message it wrote.
Status suite_procedure_describe(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                                std::vector<ACDATA>* columns, std::string* message);

// One column of a load as the procedure describes it in an ACDATA record.
struct SuiteLoadColumn {
    std::string name;
    bool numeric = true;          // type letter F, else C
    int32_t host_length = 8;      // a character value's bytes in the row
    int32_t host_decimals = 0;
    std::string type_text;        // COLTYPE: the type CREATE TABLE writes, when given
    std::string format;           // e.g. "DATE"
    uint32_t oracle_type = 2;
    uint32_t length = 0;          // COLLEN
    int32_t scale = 0;
    bool nullable = true;
    bool load = true;
};
ACDATA suite_acdata(const SuiteLoadColumn& column);

// A value of one loaded column: a number (dates too), or a text that is
// blank padded to the column's host length.
struct SuiteLoadValue {
    double number = 0;
    std::string text;
};

// One run of the table-load procedure. The context points into this record,
// so it stays where it is made.
struct SuiteLoad {
    Host* host = nullptr;
    void* module = nullptr;       // qbtblldr
    HostPool* allocator = nullptr;
    LoadOptions options{};
    LoadContext context{};
    void* callbacks[kLoadCallbackSlots] = {};
    std::vector<ACDATA> columns;
    std::vector<void*> values;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    int32_t sql_length = 0;
};

// Makes the procedure's records, loads qbtblldr and runs its entry.
Status suite_load_begin(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                        const std::string& tablespace, const std::vector<ACDATA>& columns, bool append,
                        SuiteLoad* load);
// The entry once more, as at another start of the procedure.
Status suite_load_entry(SuiteLoad* load);
Status suite_load_exists(SuiteLoad* load);   // dblet
Status suite_load_create(SuiteLoad* load);   // dblct
Status suite_load_sql(SuiteLoad* load, const std::string& text);
Status suite_load_commit(SuiteLoad* load);
Status suite_load_row(SuiteLoad* load, const std::vector<SuiteLoadValue>& row);
Status suite_load_terminate(SuiteLoad* load, bool final_call);
// Unloads qbtblldr and ends the allocator.
void suite_load_end(SuiteLoad* load);

// The whole procedure: exists, create or match, the rows, commit and the
// final terminate; the first failure, after everything is given back.
Status suite_load_table(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                        const std::string& tablespace, const std::vector<SuiteLoadColumn>& columns,
                        const std::vector<std::vector<SuiteLoadValue>>& rows, bool append);
