// orexec: the explicit pass-through statements of the suite, the DDL the
// engine writes itself and the statements of the table-load back end run
// here through the client layer's execute immediate, interruptibly when
// the request is a pass-through query.
#include "engine/read/pass_through.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"

namespace {

constexpr char kExecWord[] = "EXEC";
constexpr int32_t kExecWordLength = 4;
// "begin", blank, the rest, blank, ";", blank, "end", blank, ";", NUL.
constexpr size_t kBlockExtraBytes = 16;
constexpr uint32_t kBlockAllocFlags = 0;
constexpr uint32_t kBlockFreeFlags = 0;

constexpr char kCommitWork[] = "COMMIT WORK";
constexpr size_t kCommitWorkLength = 11;

constexpr int32_t kResultNoRow = -1403;
constexpr char kGiveErrorVariable[] = "ZEL_ORACLE_SQL_PT_GIVE_ERROR";
constexpr int32_t kGiveErrorValueBytes = 1;
constexpr uint32_t kMsgSetEngine = 75;
constexpr uint32_t kMsgNoRowsAffected = 50;

// SQL function codes whose row count the SQL trace reports: INSERT (3),
// UPDATE (5) and DELETE (9), as a mask over the codes below 64.
constexpr uint64_t kRowCountFunctionMask = 0x228;
constexpr uint16_t kFunctionMaskCodes = 64;

// A text in double quotes loses them, each replaced by a blank.
void unwrap_quotes(char* text) {
    size_t length = std::strlen(text);
    if (length == 0 || text[0] != '"') return;
    text[0] = ' ';
    if (text[length - 1] == '"') text[length - 1] = ' ';
}

// The EXEC form (EXEC or EXECUTE, any letter case, after leading blanks):
// the rest after that word, or NULL when the text is no EXEC form.
const char* exec_rest(const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (strnlen(p, kExecWordLength) < static_cast<size_t>(kExecWordLength) ||
        equal_collated(p, kExecWordLength, kExecWord, kExecWordLength) == 0)
        return nullptr;
    p += kExecWordLength;
    while (*p != '\0' && *p != ' ') ++p;
    return p;
}

// "begin <rest> ; end ;" from the table's pool; NULL without memory.
char* exec_block(TableHandle* table, const char* rest, size_t* bytes) {
    size_t n = std::strlen(rest);
    *bytes = n + kBlockExtraBytes;
    auto* block = static_cast<char*>(pool_alloc(table->pool, *bytes, kBlockAllocFlags));
    if (block == nullptr) return nullptr;
    char* p = block;
    auto put = [&p](const char* piece, size_t length) {
        std::memcpy(p, piece, length);
        p += length;
    };
    put("begin ", 6);
    put(rest, n);
    put(" ; end ;", 8);
    *p = '\0';
    return block;
}

// The SQL trace after the call: with SQL-text traces the four lines, and
// with the second SQL-text trace byte only for a connection that asks for
// them; the statement number advances in both cases, except for a COMMIT
// WORK under the second byte alone.
void trace_statement(TableHandle* table, const char* text) {
    const TraceSettings& trace = trace_settings();
    bool lines = false;
    if (trace.sql_text[0] != 0) {
        lines = true;
    } else if (trace.sql_text[1] != 0 && std::strncmp(text, kCommitWork, kCommitWorkLength) != 0) {
        const ConnectRequest* request = table->request;
        lines = (request->trace_flags & kTraceFlagSecondSqlByte) != 0 ||
                (request->connect_flags & kConnectFlagAlternate) != 0;
    } else {
        return;
    }
    EngineHandle engine = table_engine(table);
    const uint32_t number = engine_slot_u32(engine, kSlotSqlStatementCounter);
    if (lines) {
        host_trace_printf(" ");
        host_trace_printf("%s_%d: %s on connection %d", "ORACLE", static_cast<int32_t>(number), "Executed:",
                          table->request->connection_number);
        trace_sql_text(text);
        host_trace_printf(" ");
    }
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, number + 1);
}

// Set, and not empty: only that matters of the variable.
bool give_error_for_no_row() {
    char value[kGiveErrorValueBytes] = {};
    int32_t length = 0;
    return host_getenv(kGiveErrorVariable, static_cast<int32_t>(sizeof kGiveErrorVariable - 1), value,
                       kGiveErrorValueBytes, &length) != 0 &&
           length > 0;
}

// Message 75/50 in the table's DBMS error block, its length counting the NUL.
void put_no_rows_message(TableHandle* table) {
    DbmsErrorBlock& block = table->error;
    if (block.message == nullptr) return;
    block.message[0] = '\0';
    if (host_msg_text_get(kMsgSetEngine, kMsgNoRowsAffected, block.message, kDbmsMessageBytes) != 0)
        block.message[0] = '\0';
    block.message[kDbmsMessageBytes - 1] = '\0';
    block.message_length = static_cast<int32_t>(std::strlen(block.message)) + 1;
}

// An Oracle failure: the native code stored, ZELGATE's formatting, and its
// text as the message insert.
Status oracle_failure(TableHandle* table, int32_t r) {
    Status s = table_format_dbms_error(table, r);
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return kStatusPassThroughFailed;
}

}  // namespace

Status orexec(TableHandle* table, char* text) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orexec()");
    TableState* state = table_state(table);
    EngineStatement* statement = state != nullptr ? state->statements[kStatementRead] : nullptr;
    ConnectionRecord* connection = table->request->connection;
    if (statement == nullptr || connection == nullptr || text == nullptr) return kStatusUnknownRequest;

    // Only a pass-through query may be interrupted, unless interrupts are
    // off for the whole connection.
    connection->client.flags |= kCliConnNoInterrupt;
    if ((connection->flags & kConnectionNoInterrupt) == 0) {
        if ((table->request_flags & kRequestPassThroughQuery) != 0) {
            connection->client.flags &= ~kCliConnNoInterrupt;
        } else if (trace_dbms_on()) {
            host_trace_printf("ORACLE:---------INTERRUPT DISabled (not a Passthru' query)--------");
        }
    }

    unwrap_quotes(text);
    const char* run = text;
    char* block = nullptr;
    size_t block_bytes = 0;
    if (const char* rest = exec_rest(text); rest != nullptr) {
        block = exec_block(table, rest, &block_bytes);
        if (block == nullptr) return kStatusOutOfMemory;
        run = block;
    }

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);
    EngineHandle engine = table_engine(table);
    CliCallContext context{engine, &connection->lock};
    int32_t r = host_cli<CliExecImmediateSlotFn>(kCliSlotExecImmediateInterruptible)(
        &connection->client, &statement->client, run, &context);
    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.execute_last = elapsed;
        timing.execute_total += elapsed;
        if (timing.snapshot != 0 && sql_trace_on())
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    trace_statement(table, run);
    // The block served its one run; the texts of any report are made already.
    if (block != nullptr) pool_free(table->pool, block, static_cast<int64_t>(block_bytes), kBlockFreeFlags);

    if (r == 0) {
        uint16_t code = statement->client.function_code;
        if (sql_trace_on() && code < kFunctionMaskCodes && ((kRowCountFunctionMask >> code) & 1) != 0)
            host_trace_printf("ORACLE: %llu rows inserted/updated/deleted.",
                              static_cast<unsigned long long>(statement->client.row_count));
        if (trace_entry_on()) host_trace_printf("ORACLE: orexec() END");
        return 0;
    }
    if (r == kResultNoRow) {
        table->error.native_code = r;
        put_no_rows_message(table);
        Status s = table_format_dbms_error(table, r);
        if (s != 0) return s;
        if (!give_error_for_no_row()) return kNotePassThroughNoRow;
        host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
        return kStatusPassThroughFailed;
    }
    return oracle_failure(table, r);
}
