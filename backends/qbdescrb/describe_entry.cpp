// qbdescrb: loads the engine, connects with the request's values, describes
// the all-columns query of the table and hands back one ACDATA record per
// column. Nothing is kept between calls.
#include "backends/qbdescrb/describe_entry.h"

#include <cstring>

#include "backends/shared/backend_records.h"
#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"

namespace {

constexpr char kEngineName[] = "QBENGINE";
constexpr uint32_t kSmallPoolSize = 1024;
constexpr int32_t kSmallPoolMode = 2;
constexpr int32_t kDescribeAllColumns = 9;
constexpr char kQuote = '"';
constexpr char kPeriod = '.';

using TableFn = Status (*)(TableHandle* table);

// What one call holds, released in reverse order at every exit.
struct DescribeCall {
    DescribeRequest* request = nullptr;
    HostPool* pool = nullptr;
    void* module = nullptr;
    EngineHandle engine = nullptr;
    ConnectRequest* connect = nullptr;
    TableHandle* table = nullptr;
    bool statement_open = false;
    bool connected = false;
};

// A failing release step goes to the log; the release goes on.
void log_failure(Status s) {
    if (s != 0) host_msg_issue(0, s);
}

// Wipes what the pool holds of the password before the pool goes.
void wipe_password(DescribeCall& call) {
    if (call.connect == nullptr || call.connect->options == nullptr) return;
    OptionValue* value = call.connect->options->engine_table[kLibPassword].value;
    for (OptionText* form : {&value->given, &value->dbms})
        if (form->text != nullptr) wipe_secret(form->text, static_cast<size_t>(form->size));
}

Status release(DescribeCall& call, Status result) {
    if (call.statement_open)
        log_failure(engine_slot_fn<GateTableFn>(call.engine, kSlotGateFreeStatement)(call.table));
    if (call.connected) log_failure(engine_slot_fn<GateConnectFn>(call.engine, kSlotGateDisconnect)(call.connect));
    if (call.module != nullptr) host_release_engine_image(call.module);
    wipe_password(call);
    host_pool_destroy(call.pool);
    return result;
}

// The message of a failing status into the request's buffer, then the
// release.
Status fail(DescribeCall& call, Status status) {
    DescribeRequest* r = call.request;
    r->message_length = host_rc_text(nullptr, r->message, status, kDescribeMessageBytes, 0, 0);
    return release(call, kDescribeFailed);
}

template <typename T>
T* zeroed(HostPool* pool, size_t bytes = sizeof(T)) {
    void* p = pool_alloc(pool, bytes, kBackendAllocFlags);
    if (p != nullptr) std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

// A transcoding that fails in a multi-byte host encoding, other than for
// lack of memory, leaves the source bytes as they are.
void transcode_or_copy(const char* source, int32_t length, int32_t from, OptionText* to, int32_t encoding) {
    to->length = length;
    Status s = host_transcode(source, length, from, to->text, &to->length, encoding, nullptr);
    if (s != 0 && module_host_kernel()->multi_byte != 0 && !status_same(s, static_cast<uint32_t>(kStatusOutOfMemory))) {
        std::memcpy(to->text, source, static_cast<size_t>(length));
        to->length = length;
    }
}

// USER, PASSWORD or PATH from the request's field; an all-blank field
// leaves the entry not given.
Status connection_value(DescribeCall& call, int index, const char* field, int32_t width) {
    const int32_t length = trim_trailing_blanks(field, width);
    if (length <= 0) return 0;
    OptionEntry& entry = call.connect->options->engine_table[index];
    OptionValue* value = entry.value;
    const HostEncodingRecord& encodings = module_host_kernel()->encoding;
    const auto dbms_encoding = static_cast<int32_t>(engine_word32(call.engine, kPropertyDbmsEncoding));
    for (OptionText* form : {&value->dbms, &value->given}) {
        form->text = zeroed<char>(call.pool, static_cast<size_t>(length) + 1);
        if (form->text == nullptr) return kStatusOutOfMemory;
        form->size = length + 1;
        form->pool = call.pool;
    }
    transcode_or_copy(field, length, encodings.stored_descriptor_encoding, &value->dbms, dbms_encoding);
    transcode_or_copy(value->dbms.text, value->dbms.length, dbms_encoding, &value->given, encodings.host_encoding);
    entry.has_value = 1;
    return 0;
}

// The table name as the query names it: between double quotes, unless it
// is already qualified or quoted; a name that only looks so is quoted whole,
// so that no name can add SQL of its own.
Status table_name(DescribeCall& call) {
    const char* field = call.request->table;
    const int32_t length = trim_trailing_blanks(field, kDescribeTableBytes);
    const int32_t size = 2 * length + 3;
    char* text = zeroed<char>(call.pool, static_cast<size_t>(size));
    if (text == nullptr) return kStatusOutOfMemory;
    const bool as_given = length > 0 && (field[0] == kQuote || find_byte(field, length, kPeriod) >= 0);
    int32_t written = 0;
    if (as_given && backend_name_well_formed(field, length)) {
        std::memcpy(text, field, static_cast<size_t>(length));
        written = length;
    } else {
        written = backend_quote_whole_name(field, length, text, size);
    }
    call.table->name_dbms = OptionText{written, size, text, call.pool};
    return 0;
}

Status make_records(DescribeCall& call) {
    call.connect = zeroed<ConnectRequest>(call.pool);
    if (call.connect == nullptr) return kStatusOutOfMemory;
    return backend_option_set(call.pool, kCommonLibnameOptionCount, kLibnameOptionCount, &call.connect->options);
}

}  // namespace

Status qbdescrb(void*, void* argument) {
    DescribeCall call;
    call.request = static_cast<DescribeRequest*>(argument);
    DescribeRequest* r = call.request;
    if (trace_entry_on()) host_trace_printf("Begin routine qbdescrb()");
    call.pool = host_pool_create_small(nullptr, kSmallPoolSize, kSmallPoolMode);
    if (call.pool == nullptr) return kDescribeOutOfMemory;
    if (r->message == nullptr) {
        r->message = static_cast<char*>(pool_alloc(r->allocator, kDescribeMessageBytes, kBackendAllocFlags));
        if (r->message == nullptr) return release(call, kDescribeOutOfMemory);
    }
    r->message_length = kDescribeMessageBytes;
    if (make_records(call) != 0) return release(call, kDescribeOutOfMemory);

    void* image = nullptr;
    Status s = host_load_engine_image(nullptr, kEngineName, 0, &image, &call.module);
    if (s != 0) {
        call.module = nullptr;
        if (trace_entry_on()) host_trace_printf("QBDESCRB: QBENGINE executable not loaded");
        const auto bits = static_cast<uint32_t>(s);
        r->message_length = host_msg_format(r->message, kDescribeMessageBytes, (bits & 0x3FF800u) >> 11,
                                            bits & 0x7FFu, kEngineName);
        return release(call, kDescribeFailed);
    }
    if (trace_entry_on()) host_trace_printf("QBDESCRB: QBENGINE loaded.");
    call.engine = static_cast<HostEngineImage*>(image)->engine_handle;
    call.connect->pool = call.pool;
    call.connect->engine = call.engine;

    s = engine_slot_fn<GateAllocTableHandleFn>(call.engine, kSlotGateAllocTableHandle)(&call.table, call.engine,
                                                                                      call.pool);
    if (s != 0) return release(call, s);
    s = engine_slot_fn<GateInitConnectRequestFn>(call.engine, kSlotGateInitConnectRequest)(call.engine, call.pool,
                                                                                          &call.connect->error);
    if (s != 0) return fail(call, s);

    const struct {
        int index;
        const char* field;
        int32_t width;
    } values[] = {{kLibUser, r->user, kDescribeUserBytes},
                  {kLibPassword, r->password, kDescribePasswordBytes},
                  {kLibPath, r->path, kDescribePathBytes}};
    for (const auto& v : values) {
        if (connection_value(call, v.index, v.field, v.width) != 0) return release(call, kDescribeOutOfMemory);
    }

    call.connect->connect_mode = kConnectModeOwnConnection;
    s = engine_slot_fn<GateConnectFn>(call.engine, kSlotGateConnect)(call.connect);
    if (s != 0) return fail(call, s);
    call.connected = true;

    call.table->request = call.connect;
    call.table->pool = call.pool;
    s = engine_slot_fn<GateTableFn>(call.engine, kSlotGateOpenStatement)(call.table);
    if (s != 0) return fail(call, s);
    call.statement_open = true;

    if (table_name(call) != 0) return release(call, kDescribeOutOfMemory);
    s = engine_slot_fn<TableFn>(call.engine, kSlotOrqall)(call.table);
    if (s == 0) s = engine_slot_fn<GateDescribeFn>(call.engine, kSlotGateDescribe)(call.table, kDescribeAllColumns);
    if (s != 0) return fail(call, s);

    ColumnList* list = call.table->columns;
    list->leading = nullptr;
    const int32_t count = list->visible_count;
    r->column_count = count;
    if (trace_entry_on()) host_trace_printf("qbdescrb: PREPAREd statement has %d variables", count);
    if (count > 0) {
        const size_t bytes = sizeof(ACDATA) * static_cast<size_t>(count);
        r->columns = static_cast<ACDATA*>(pool_alloc(r->allocator, bytes, kBackendAllocFlags));
        if (r->columns == nullptr) return release(call, kDescribeOutOfMemory);
        for (int32_t i = 0; i < count; ++i) fill_acdata(list->items[i], i + 1, &r->columns[i]);
    }
    if (trace_entry_on()) host_trace_printf("End ACDATA1 initialization");
    s = engine_slot_fn<GateTableFn>(call.engine, kSlotGateCloseStatement)(call.table);
    if (s != 0) return fail(call, s);

    if (trace_entry_on()) host_trace_printf("qbdescrb: terminate successful table describe");
    call.statement_open = false;
    s = engine_slot_fn<GateTableFn>(call.engine, kSlotGateFreeStatement)(call.table);
    if (s != 0) return fail(call, s);
    call.connected = false;
    s = engine_slot_fn<GateConnectFn>(call.engine, kSlotGateDisconnect)(call.connect);
    if (s != 0) return fail(call, s);
    return release(call, 0);
}
