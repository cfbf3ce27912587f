// The suite's procedures over the back ends (see the header). Every record
// of a procedure comes from a pool the suite makes for it.
#include "platform/gate/driver/suite_procedures.h"

#include <algorithm>
#include <cstring>

#include "common/trace.h"
#include "platform/gate/driver/suite.h"

namespace {

using DescribeEntryFn = Status (*)(void*, DescribeRequest*);
using LoadEntryFn = Status (*)(void*, LoadContext*);

// A text blank padded into a fixed field, cut at its width.
void put_field(char* field, size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

Status module_entry(Host* host, const char* name, void** module, void** entry) {
    Status s = host_load_module(host, std::string(name), module);
    if (s != 0) return s;
    s = host_module_entry(host, *module, entry);
    if (s != 0) {
        host_unload_module(host, *module);
        *module = nullptr;
    }
    return s;
}

Status run_callback(SuiteLoad* load, int slot) {
    auto callback = reinterpret_cast<LoadCallbackFn>(load->callbacks[slot]);
    if (callback == nullptr) return kResultNotHandled;
    return callback(&load->context);
}

Status run_operation(SuiteLoad* load, int32_t operation) {
    load->context.operation = operation;
    load->context.values = load->values.data();
    load->context.sql_length = &load->sql_length;
    return run_callback(load, kLoadCallbackOperation);
}

}  // namespace

Status suite_procedure_describe(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                                std::vector<ACDATA>* columns, std::string* message) {
    columns->clear();
    message->clear();
    void* module = nullptr;
    void* entry = nullptr;
    Status s = module_entry(host, "qbdescrb", &module, &entry);
    if (s != 0) return s;
    HostPool* pool = nullptr;
    s = suite_pool_create(host, &pool);
    if (s != 0) {
        host_unload_module(host, module);
        return s;
    }
    DescribeRequest request{};
    put_field(request.path, sizeof request.path, login.path);
    put_field(request.table, sizeof request.table, table);
    put_field(request.user, sizeof request.user, login.user);
    put_field(request.password, sizeof request.password, login.password);
    request.allocator = pool;
    s = reinterpret_cast<DescribeEntryFn>(entry)(nullptr, &request);
    wipe_secret(request.password, sizeof request.password);
    if (s == 0 && request.columns != nullptr)
        columns->assign(request.columns, request.columns + std::max(request.column_count, 0));
    if (s != 0 && request.message != nullptr) {
        const size_t length = static_cast<size_t>(std::clamp(request.message_length, 0, kDescribeMessageBytes));
        message->assign(request.message, strnlen(request.message, length));
    }
    suite_pool_destroy(host, pool);
    host_unload_module(host, module);
    return s;
}

ACDATA suite_acdata(const SuiteLoadColumn& column) {
    ACDATA a{};
    put_field(a.name, sizeof a.name, column.name);
    std::memcpy(a.type_text, column.type_text.data(), std::min(sizeof a.type_text, column.type_text.size()));
    put_field(a.format, sizeof a.format, column.format);
    put_field(a.format2, sizeof a.format2, "");
    a.type_letter = column.numeric ? kAcdataNumeric : kAcdataCharacter;
    a.oracle_type = column.oracle_type;
    a.length = column.length;
    a.scale = column.scale;
    a.host_length = column.host_length;
    a.host_decimals = column.host_decimals;
    a.nullable = column.nullable ? 1 : 0;
    a.load = column.load ? kAcdataLoad : 0;
    return a;
}

Status suite_load_begin(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                        const std::string& tablespace, const std::vector<ACDATA>& columns, bool append,
                        SuiteLoad* load) {
    load->host = host;
    load->columns = columns;
    Status s = suite_pool_create(host, &load->allocator);
    if (s != 0) return s;
    put_field(load->options.path, sizeof load->options.path, login.path);
    put_field(load->options.table, sizeof load->options.table, table);
    put_field(load->options.user, sizeof load->options.user, login.user);
    put_field(load->options.password, sizeof load->options.password, login.password);
    put_field(load->options.tablespace, sizeof load->options.tablespace, tablespace);
    LoadContext& c = load->context;
    c.acdata_count = static_cast<int32_t>(load->columns.size());
    c.loaded_count = static_cast<int32_t>(
        std::count_if(load->columns.begin(), load->columns.end(), [](const ACDATA& a) { return a.load == kAcdataLoad; }));
    c.options = &load->options;
    c.columns = load->columns.data();
    c.callbacks = load->callbacks;
    c.allocator = load->allocator;
    c.append = append ? 1 : 0;
    void* entry = nullptr;
    s = module_entry(host, "qbtblldr", &load->module, &entry);
    if (s != 0) return s;
    return suite_load_entry(load);
}

Status suite_load_entry(SuiteLoad* load) {
    void* entry = nullptr;
    Status s = host_module_entry(load->host, load->module, &entry);
    if (s != 0) return s;
    return reinterpret_cast<LoadEntryFn>(entry)(nullptr, &load->context);
}

Status suite_load_exists(SuiteLoad* load) { return run_callback(load, kLoadCallbackExists); }
Status suite_load_create(SuiteLoad* load) { return run_callback(load, kLoadCallbackCreate); }

Status suite_load_sql(SuiteLoad* load, const std::string& text) {
    load->texts.assign(1, text);
    load->values.assign(1, load->texts[0].data());
    load->sql_length = static_cast<int32_t>(text.size());
    return run_operation(load, kLoadOpExecute);
}

Status suite_load_commit(SuiteLoad* load) { return run_operation(load, kLoadOpCommit); }

Status suite_load_row(SuiteLoad* load, const std::vector<SuiteLoadValue>& row) {
    load->texts.clear();
    load->numbers.clear();
    // One value a loaded column, whatever the row holds: the pointers into
    // both vectors must not move.
    load->texts.reserve(load->columns.size());
    load->numbers.reserve(load->columns.size());
    load->values.clear();
    size_t k = 0;
    for (const ACDATA& a : load->columns) {
        if (a.load != kAcdataLoad) continue;
        const SuiteLoadValue empty{};
        const SuiteLoadValue& v = k < row.size() ? row[k] : empty;
        ++k;
        if (a.type_letter == kAcdataNumeric) {
            load->numbers.push_back(v.number);
            load->values.push_back(&load->numbers.back());
        } else {
            std::string text = v.text;
            text.resize(static_cast<size_t>(std::max(a.host_length, 0)), ' ');
            load->texts.push_back(text);
            load->values.push_back(load->texts.back().data());
        }
    }
    return run_operation(load, kLoadOpInsert);
}

Status suite_load_terminate(SuiteLoad* load, bool final_call) {
    load->context.final_call = final_call ? 1 : 0;
    return run_operation(load, kLoadOpTerminate);
}

void suite_load_end(SuiteLoad* load) {
    wipe_secret(load->options.password, sizeof load->options.password);
    if (load->module != nullptr) host_unload_module(load->host, load->module);
    load->module = nullptr;
    if (load->allocator != nullptr) suite_pool_destroy(load->host, load->allocator);
    load->allocator = nullptr;
}

Status suite_load_table(Host* host, const SuiteProcedureLogin& login, const std::string& table,
                        const std::string& tablespace, const std::vector<SuiteLoadColumn>& columns,
                        const std::vector<std::vector<SuiteLoadValue>>& rows, bool append) {
    std::vector<ACDATA> records;
    for (const SuiteLoadColumn& c : columns) records.push_back(suite_acdata(c));
    SuiteLoad load;
    Status s = suite_load_begin(host, login, table, tablespace, records, append, &load);
    if (s == 0) s = suite_load_exists(&load);
    if (s == 0) s = suite_load_create(&load);
    for (size_t i = 0; s == 0 && i < rows.size(); ++i) s = suite_load_row(&load, rows[i]);
    if (s == 0) s = suite_load_commit(&load);
    if (load.module != nullptr) {
        Status t = suite_load_terminate(&load, true);
        if (s == 0) s = t;
    }
    suite_load_end(&load);
    return s;
}
