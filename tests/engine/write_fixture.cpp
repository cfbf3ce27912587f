#include "tests/engine/write_fixture.h"

#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"

namespace writetest {
namespace {

// Slot functions are plain C pointers without a test object, so they find the lists of the current
// test here. This allows for one running test at a time.
std::vector<std::string>* g_ddl = nullptr;
std::vector<ArrayExecuteCall>* g_calls = nullptr;
const bool* g_fake_on = nullptr;
const ArrayExecuteCall* g_fake = nullptr;
void* g_orexec = nullptr;
void* g_array_execute = nullptr;

using OrexecFn = Status (*)(TableHandle* table, char* text);

// The text is recorded before the call, so a statement that the database refuses is in the list
// too.
Status capturing_orexec(TableHandle* table, char* text) {
    if (g_ddl != nullptr && text != nullptr) g_ddl->push_back(text);
    return reinterpret_cast<OrexecFn>(g_orexec)(table, text);
}

// While the fake is switched on, the database is not reached and the caller gets the prepared
// counts and result. Both counters are read afterwards on either path, so they must not be null.
int32_t counting_array_execute(CliConnection* conn, CliStatement* stmt, uint32_t iterations, int32_t error_limit,
                               int32_t* error_count, int32_t* rows_processed, CliCallContext* ctx) {
    int32_t r = 0;
    if (g_fake_on != nullptr && *g_fake_on) {
        *error_count = g_fake->errors;
        *rows_processed = g_fake->processed;
        r = g_fake->result;
    } else {
        r = reinterpret_cast<CliArrayExecuteFn>(g_array_execute)(conn, stmt, iterations, error_limit, error_count,
                                                                 rows_processed, ctx);
    }
    if (g_calls != nullptr) g_calls->push_back({iterations, error_limit, *error_count, *rows_processed, r});
    return r;
}

}  // namespace

void WriteTest::SetUp() {
    ReadTest::SetUp();
    if (HasFatalFailure()) return;
    g_ddl = &ddl_texts;
    g_calls = &array_executes;
    g_fake_on = &fake_execute;
    g_fake = &fake;
    // Read before the slot is replaced; afterwards it would yield the hook itself, which would
    // then call itself without end.
    g_orexec = engine_slot(engine.engine, kSlotOrexec);
    replace_slot(kSlotOrexec, reinterpret_cast<void*>(&capturing_orexec));

    HostKernel* kernel = host_kernel(host);
    void** vector = kernel->vectors[kVecCliInterface];
    cli_saved_ = vector;
    // The whole table is copied and the kernel pointed at the copy, so the original stays
    // untouched and one pointer assignment restores it.
    for (int i = 0; i < kCliInterfaceSlots; ++i) cli_slots_[i] = vector[i];
    g_array_execute = cli_slots_[kCliSlotArrayExecute];
    cli_slots_[kCliSlotArrayExecute] = reinterpret_cast<void*>(&counting_array_execute);
    kernel->vectors[kVecCliInterface] = cli_slots_;
}

void WriteTest::TearDown() {
    // Writes are closed first, while the hooks and the library they use are still in place.
    for (SuiteWrite* w : writes_) {
        suite_write_close(w);
        delete w;
    }
    writes_.clear();
    // Tests install the probe after SetUp, so it is removed before the table underneath is put
    // back.
    probe_.remove();
    if (cli_saved_ != nullptr && host != nullptr) {
        host_kernel(host)->vectors[kVecCliInterface] = static_cast<void**>(cli_saved_);
        cli_saved_ = nullptr;
    }
    g_ddl = nullptr;
    g_calls = nullptr;
    g_fake_on = nullptr;
    g_fake = nullptr;
    ReadTest::TearDown();
}

// The length is that of a double whatever the width; width and decimals only describe the format.
SuiteNewColumn WriteTest::number(const std::string& name, int32_t width, int32_t decimals, const std::string& format) {
    SuiteNewColumn c;
    c.name = name;
    c.kind = kBindKindNumeric;
    c.length = 8;
    c.format = format;
    c.format_width = width;
    c.format_decimals = decimals;
    return c;
}

SuiteNewColumn WriteTest::text(const std::string& name, int32_t length) {
    SuiteNewColumn c;
    c.name = name;
    c.kind = kBindKindCharacter;
    c.length = length;
    c.format = "$";
    c.format_width = length;
    return c;
}

// A datetime is an ordinary number here, told apart by its format name alone.
SuiteNewColumn WriteTest::datetime(const std::string& name, const std::string& format, int32_t width,
                                   int32_t decimals) {
    SuiteNewColumn c = number(name, width, decimals, format);
    return c;
}

SuiteNewColumn WriteTest::reference(const std::string& name, int32_t characters) {
    SuiteNewColumn c;
    c.name = name;
    c.kind = kBindKindByReference;
    c.length = characters;
    c.format = "$";
    c.format_width = characters;
    return c;
}

SuiteValue WriteTest::num(double value) {
    SuiteValue v;
    v.number = value;
    return v;
}

SuiteValue WriteTest::missing() {
    SuiteValue v;
    v.missing = true;
    return v;
}

SuiteValue WriteTest::str(const std::string& value) {
    SuiteValue v;
    v.text = value;
    return v;
}

// The write joins the list before it is opened, so it is cleaned up even when the open fails. It
// is returned in that case too, with the failure already reported. The columns are mapped, but no
// table is created yet.
SuiteWrite* WriteTest::open_new(const std::string& name, const std::vector<SuiteNewColumn>& columns,
                                const std::string& dataset_options, uint32_t request_flags) {
    auto* w = new SuiteWrite;
    writes_.push_back(w);
    Status s = suite_write_open(&engine, library_, name, dataset_options, w, request_flags);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    if (s == 0) {
        s = suite_write_map_columns(w, columns);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    }
    return w;
}

SuiteWrite* WriteTest::open_existing(const std::string& name, const std::string& dataset_options) {
    auto* w = new SuiteWrite;
    writes_.push_back(w);
    Status s = suite_write_open(&engine, library_, name, dataset_options, w);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    if (s == 0) {
        s = suite_write_describe(w);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    }
    return w;
}

Status WriteTest::close(SuiteWrite* write, uint32_t close_outcome, bool* released) {
    for (auto it = writes_.begin(); it != writes_.end(); ++it) {
        if (*it == write) {
            writes_.erase(it);
            break;
        }
    }
    Status s = suite_write_close(write, close_outcome);
    if (released != nullptr) *released = write->state_released;
    delete write;
    return s;
}

CliColumn* WriteTest::column(SuiteWrite* write, int i) { return write->table.table->columns->items[i].column; }

EngineStatement* WriteTest::insert_statement(SuiteWrite* write) {
    return write->table.table->state->statements[kStatementInsert];
}

// Empty as long as there is no insert statement or it has no text yet.
std::string WriteTest::insert_text(SuiteWrite* write) {
    EngineStatement* s = insert_statement(write);
    if (s == nullptr || s->sql.text == nullptr) return std::string();
    return std::string(s->sql.text, static_cast<size_t>(s->sql.length));
}

// Without order_by the table is opened by name and the rows come in whatever order the database
// gives, so tests with several rows should name a column.
std::vector<SuiteRow> WriteTest::rows_of(const std::string& name, const std::string& order_by) {
    auto* open = new OpenRead;
    ReadSetup setup;
    if (!order_by.empty()) setup.query = "SELECT * FROM " + name + " ORDER BY " + order_by;
    Status s = open_read(name, setup, open);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    std::vector<SuiteRow> rows;
    if (s == 0) {
        rows = fetch_all(open);
        finish(open);
    }
    delete open;
    return rows;
}

double WriteTest::date_value(int year, int month, int day) {
    double v = 0;
    EXPECT_EQ(host_date_from_mdy(month, day, year, &v), 0);
    return v;
}

// Builds on date_value, which passes month and day before the year as the host routine wants them.
double WriteTest::datetime_value(int year, int month, int day, int hour, int minute, double second) {
    double v = 0;
    EXPECT_EQ(host_datetime_from(date_value(year, month, day), hour, minute, second, &v), 0);
    return v;
}

}  // namespace writetest
