// orprep and orsytxck: Oracle parses the read statement's current text; orprep
// also describes its select list. Both are long client calls and run
// without the connection lock.
#include "engine/read/prepare.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/table_open.h"

namespace {

constexpr int32_t kPrepareDebugBytes = 11;
constexpr char kTokenDbmsSelect[] = "DBMS_SELECT";
constexpr char kCommitWork[] = "COMMIT WORK";
constexpr int32_t kCommitWorkLength = 11;
constexpr int32_t kOraTableMissing = -942;
constexpr int32_t kOraIdentifierTooLong = -972;

// The kind picks the client slot. Only kDescribe may skip the call for a reused constant bind, and
// only it reports -972 as kStatusIdentifierTooLong.
enum class PrepareKind { kDescribe, kSyntaxCheck };

// Runs the client's prepare of the read statement's text and turns its
// result into the call-back's answer.
Status prepare_read_statement(TableHandle* table, PrepareKind kind) {
    TableState* state = table_state(table);
    EngineStatement* statement = state != nullptr ? state->statements[kStatementRead] : nullptr;
    ConnectionRecord* connection = table->request->connection;
    if (statement == nullptr || connection == nullptr) return kStatusUnknownRequest;
    // A reused constant bind changes only the bound value; the statement
    // stays prepared. The mark serves that one query: a later one without a
    // new constant must be prepared again.
    if (kind == PrepareKind::kDescribe && (statement->flags & kStmtConstantBindReused) != 0) {
        statement->flags &= ~kStmtConstantBindReused;
        return 0;
    }
    statement->select_list.flags = 0;

    DebugValue debug{};
    Status s = read_debug_option(table->io_context, kPrepareDebugBytes, &debug);
    if (s != 0) return s;
    const char* sql = statement->sql.text != nullptr ? statement->sql.text : "";
    if (debug_value_is(debug, kTokenDbmsSelect)) host_log_printf("ORACLE: %s ", sql);

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);
    EngineHandle engine = table_engine(table);
    CliCallContext context{engine, &connection->lock};
    int32_t r = kind == PrepareKind::kDescribe
                    ? host_cli<CliDescribeQueryFn>(kCliSlotDescribeQuery)(&connection->client, &statement->client,
                                                                           sql, &context)
                    : host_cli<CliSyntaxCheckFn>(kCliSlotSyntaxCheck)(&connection->client, &statement->client, sql,
                                                                       &context);
    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.prepare_last = elapsed;
        timing.prepare_total += elapsed;
        if (timing.snapshot != 0 && trace_settings().sql_text[0] != 0)
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    announce_sql_text(table, statement, "Prepared:");
    if (r == 0) return 0;

    s = table_format_dbms_error(table, r);
    if (s != 0) return s;
    if (r == kOraTableMissing && table->existence_test != nullptr) return kResultTableAbsent;
    host_msg_set_inserts(2, table->error.formatted, table->error.formatted_length, sql, statement->sql.length + 1);
    if (kind == PrepareKind::kDescribe && r == kOraIdentifierTooLong) return kStatusIdentifierTooLong;
    return kStatusPrepareFailed;
}

}  // namespace

void announce_sql_text(TableHandle* table, EngineStatement* statement, const char* verb) {
    const TraceSettings& trace = trace_settings();
    const char* sql = statement->sql.text != nullptr ? statement->sql.text : "";
    bool lines = false;
    if (trace.sql_text[0] != 0) {
        lines = true;
    } else if (trace.sql_text[1] != 0 &&
               !(statement->sql.length >= kCommitWorkLength && std::memcmp(sql, kCommitWork, kCommitWorkLength) == 0)) {
        const ConnectRequest* request = table->request;
        lines = (request->trace_flags & kTraceFlagSecondSqlByte) != 0 ||
                (request->connect_flags & kConnectFlagAlternate) != 0;
    } else {
        return;
    }
    EngineHandle engine = table_engine(table);
    const int32_t number = static_cast<int32_t>(engine_slot_u32(engine, kSlotSqlStatementCounter));
    if (lines) {
        host_trace_printf(" ");
        host_trace_printf("%s_%d: %s on connection %d", "ORACLE", number, verb, table->request->connection_number);
        trace_sql_text(sql);
        host_trace_printf(" ");
    }
    statement->statement_number = number;
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, static_cast<uint32_t>(number) + 1);
}

Status orprep(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orprep()");
    return prepare_read_statement(table, PrepareKind::kDescribe);
}

Status orsytxck(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orsytxck()");
    return prepare_read_statement(table, PrepareKind::kSyntaxCheck);
}
