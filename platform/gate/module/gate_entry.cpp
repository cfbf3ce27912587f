// ZELGATE's entry: fills its service slots and data in the EngineVector and
// switches connection locking on.
#include "platform/gate/module/gate_entry.h"

#include <cstring>

#include "platform/gate/module/gate_generation.h"
#include "platform/gate/module/gate_connect_services.h"
#include "platform/gate/module/gate_describe.h"
#include "platform/gate/module/gate_options.h"
#include "platform/gate/module/gate_pass_down.h"
#include "platform/gate/module/gate_row_counts.h"
#include "platform/gate/module/gate_services_impl.h"
#include "platform/gate/module/gate_state.h"
#include "platform/gate/module/gate_write_services.h"

namespace {

// Sets up one engine for the gate: it creates the gate's state, writes service addresses, keyword
// texts, property words and format handles into the engine's slots, and last sets the connection
// locking flag. The engine later calls the services through those slots, so a function's signature
// must agree with what the caller of its slot expects. The order matters, because placeholders are
// written before the real services that replace them, and a failed format lookup destroys the
// state and ends the entry before the flag is set.
struct Keyword {
    GateKeyword id;
    const char* text;
};

// Every word is followed by one blank; punctuation is bare.
const Keyword kKeywords[kGateKeywordCount] = {
    {kKwSelect, "SELECT "}, {kKwFrom, "FROM "},       {kKwWhere, "WHERE "},      {kKwIn, "IN "},
    {kKwOr, "OR "},         {kKwAnd, "AND "},         {kKwIs, "IS "},            {kKwNot, "NOT "},
    {kKwNull, "NULL "},     {kKwFor, "FOR "},         {kKwUpdate, "UPDATE "},    {kKwValues, "VALUES "},
    {kKwDelete, "DELETE "}, {kKwSet, "SET "},         {kKwCreate, "CREATE "},    {kKwTable, "TABLE "},
    {kKwDrop, "DROP "},     {kKwNumber, "NUMBER "},   {kKwVarchar2, "VARCHAR2 "}, {kKwRename1, "ALTER TABLE "},
    {kKwRename2, "RENAME TO "}, {kKwBlank, " "},      {kKwStar, "*"},            {kKwComma, ","},
    {kKwOpenParen, "("},    {kKwCloseParen, ")"},     {kKwEquals, "="},          {kKwQuote, "'"},
    {kKwIdentifierQuote, "\""}, {kKwSlash, "/"},      {kKwDesc, "DESC "},
};

// Twelve characters: minus, blank and the ten digits. The terminating NUL is not part of the
// length stored below.
constexpr char kNumberPicture[] = "- 0123456789";

template <typename Fn>
void put(EngineHandle engine, int slot, Fn fn) {
    // The cast drops the function's type, so the compiler cannot notice a service put in the wrong
    // slot or one whose parameters have changed. Check the caller's function type when changing
    // either.
    engine_set_slot(engine, slot, reinterpret_cast<void*>(fn));
}

// The DBMS encoding: the system option DBMSENCODING names one, else the
// host encoding.
int32_t dbms_encoding() {
    char name[64] = {};
    // One byte of the buffer is held back for the NUL written below. The call takes the room
    // available in length and returns the length of the value there.
    int32_t length = static_cast<int32_t>(sizeof name - 1);
    if (host_option_get("DBMSENCODING", 12, 0, 0, 0, name, &length, 0, nullptr) == 0 && length > 0 &&
        length < static_cast<int32_t>(sizeof name)) {
        name[length] = '\0';
        // Two lookups are tried with different second arguments, and the second runs only if the
        // first gives no positive id. A name unknown to both is not an error: the host encoding is
        // used instead.
        int32_t id = host_encoding_lookup(name, 2);
        if (id <= 0) id = host_encoding_lookup(name, 0);
        if (id > 0) return id;
    }
    return module_host_kernel()->encoding.host_encoding;
}

}  // namespace

// Placeholder for service slots: a call is logged and answered with an error status, so the caller
// gets a failure to handle instead of going through an empty slot.
Status gate_service_not_available() {
    host_log_printf("ZELGATE: service not available in this build");
    return kStatusUnknownRequest;
}

Status gate_entry(EngineHandle engine, void*, uint16_t) {
    GateEngineState* state = gate_state_create(engine);
    gate_connections_reset(engine);

    // Services; slots of roles not served yet answer with an error.
    for (int slot : {kSlotGateColumnFormatHook,
                     kSlotGateUniqueNumber, kSlotGateDescribe, kSlotGateCloseStatement,
                     kSlotGateOpenStatement, kSlotGateFreeStatement,
                     kSlotGateAllocTableHandle, kSlotGateFreeTableHandle,
                     kSlotGateReportErrorCode, kSlotGateMarkBindItem, kSlotGateEndOfTransaction, kSlotGateTableRowCount,
                     kSlotGateQueryRowCount, kSlotGateStatementOptions,
                     kSlotGateDefaultDatasetSql, kSlotGateQueryColumn, kSlotGateWorkDirectory, kSlotGateRegisterBind})
        put(engine, slot, &gate_service_not_available);
    put(engine, kSlotGateSqlbufCreate, &gate_sqlbuf_create);
    put(engine, kSlotGateConnect, &gate_connect);
    put(engine, kSlotGateDisconnect, &gate_disconnect);
    put(engine, kSlotGateInitConnectRequest, &gate_init_connect_request);
    put(engine, kSlotGatePromptDefineField, &gate_prompt_define_field);
    put(engine, kSlotGatePromptShow, &gate_prompt_show);
    put(engine, kSlotGatePromptGetField, &gate_prompt_get_field);
    put(engine, kSlotGateFunctionListOpen, &gate_function_list_open);
    put(engine, kSlotGateFunctionListRead, &gate_function_list_read);
    put(engine, kSlotGateSqlFunctionsSetting, &gate_sql_functions_setting);
    put(engine, kSlotGateParseOptions, &gate_parse_options);
    put(engine, kSlotGateSqlbufAppend, &gate_sqlbuf_append);
    put(engine, kSlotGateSqlbufAppendTo, &gate_sqlbuf_append_to);
    put(engine, kSlotGateSqlbufReset, &gate_sqlbuf_reset);
    put(engine, kSlotGateSqlbufFree, &gate_sqlbuf_free);
    put(engine, kSlotGateSetProperties, &gate_set_properties);
    put(engine, kSlotGateFormatDbmsError, &gate_format_dbms_error);
    put(engine, kSlotGateReportDbmsError, &gate_report_dbms_error);
    put(engine, kSlotGateInitStep, &gate_init_step);
    put(engine, kSlotGateTerm, &gate_term);
    put(engine, kSlotGateSectionEnter, &gate_section_enter);
    put(engine, kSlotGateSectionLeave, &gate_section_leave);
    put(engine, kSlotGateProductTitle, &gate_product_title);
    put(engine, kSlotGateConnectionInfo, &gate_connection_info);
    put(engine, kSlotGateOptionsText, &gate_options_text);
    put(engine, kSlotGateAnalyseSqlText, &gate_analyse_sql_text);
    put(engine, kSlotGateSubquery, &gate_subquery);
    put(engine, kSlotGateSubqueryRepeat, &gate_subquery_repeat);
    put(engine, kSlotGateTableRowCount, &gate_table_row_count);
    put(engine, kSlotGateQueryRowCount, &gate_query_row_count);
    put(engine, kSlotGateColumnFormatHook, &gate_column_format_hook);
    put(engine, kSlotGateDescribe, &gate_describe);
    put(engine, kSlotGateCloseStatement, &gate_close_statement);
    put(engine, kSlotGateQueryColumn, &gate_query_column);
    put(engine, kSlotGateRegisterBind, &gate_register_bind);
    put(engine, kSlotGateDefaultDatasetSql, &gate_default_dataset_sql);
    put(engine, kSlotGateStatementOptions, &gate_statement_options);
    put(engine, kSlotGateEndOfTransaction, &gate_end_of_transaction);
    put(engine, kSlotGateReportErrorCode, &gate_report_error_code);
    put(engine, kSlotGateUniqueNumber, &gate_unique_number);
    put(engine, kSlotGateWorkDirectory, &gate_work_directory);
    put(engine, kSlotGateMarkBindItem, &gate_mark_bind_item);
    put(engine, kSlotGateAllocTableHandle, &gate_alloc_table_handle);
    put(engine, kSlotGateFreeTableHandle, &gate_free_table_handle);
    put(engine, kSlotGateOpenStatement, &gate_open_statement);
    put(engine, kSlotGateFreeStatement, &gate_free_statement);

    // Keyword records and the number picture.
    for (const Keyword& k : kKeywords) {
        engine_set_slot(engine, kSlotKeywordFirst + 2 * k.id, k.text);
        engine_set_slot(engine, kSlotKeywordFirst + 2 * k.id + 1, nullptr);
        engine_set_slot_u32(engine, kSlotKeywordFirst + 2 * k.id + 1, static_cast<uint32_t>(std::strlen(k.text)));
    }
    engine_set_slot(engine, kSlotNumberPicture, kNumberPicture);
    engine_set_slot(engine, kSlotNumberPictureLength, nullptr);
    engine_set_slot_u32(engine, kSlotNumberPictureLength, sizeof kNumberPicture - 1);

    // Property words ZELGATE keeps.
    engine_set_word32(engine, kPropertyInitialSqlBufferSize, kGateInitialSqlBufferSize);
    engine_set_word32(engine, kPropertyDbmsEncoding, static_cast<uint32_t>(dbms_encoding()));

    // Connection slot table and the date, datetime and time format handles.
    engine_set_slot(engine, kSlotConnectionSlotTable, state->connection_table);
    void* handle = nullptr;
    struct {
        int slot;
        const char* name;
    } const formats[] = {{kSlotDateFormatHandle, "DATE"},
                         {kSlotDatetimeFormatHandle, "DATETIME"},
                         {kSlotTimeFormatHandle, "TIME"}};
    for (const auto& f : formats) {
        handle = nullptr;
        Status s = host_format_lookup(nullptr, f.name, static_cast<int32_t>(std::strlen(f.name)),
                                      kFormatCategoryFormat, 0, &handle);
        if (s != 0) {
            gate_state_destroy(engine);
            return s;
        }
        engine_set_slot(engine, f.slot, handle);
    }

    engine_set_slot_u32(engine, kSlotEngineFlags, engine_flags(engine) | kEngineFlagConnectionLocking);
    return 0;
}
