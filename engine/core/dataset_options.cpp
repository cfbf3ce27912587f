// The data-set option table, its validation and its defaults.
#include "engine/core/dataset_options.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/gate_records.h"
#include "engine/core/libname_options.h"
#include "engine/core/option_access.h"
#include "engine/core/option_checks.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_tables.h"
#include "engine/core/option_values.h"

namespace {

constexpr int32_t T = kOptionKindText;
constexpr int32_t S = kOptionKindSwitch;
constexpr int32_t N = kOptionKindNumber;
constexpr OptionDefault kNone = OptionDefault::kNone;
constexpr OptionDefault kText = OptionDefault::kText;
constexpr OptionDefault kNumber = OptionDefault::kNumber;

// Row order is part of the contract: the engine table is built from these rows and then indexed
// with the kDs constants, so a row added, removed or moved needs the matching change there. The
// leading braces hold the names an option answers to, up to three here. The last three columns
// give the default: kText takes the string, kNumber the final integer, so BL_API_DATE_CACHESIZE
// defaults to 1000. BL_API_SKIP_ROWS has a real default of 0, unlike a kNone row, whose 0 is only
// filler.
const OptionRow kDatasetRows[kDatasetOptionCount] = {
    {{"INSERTBUFF"}, N, 0x1, nullptr, 578, 1087, kNone, nullptr, 0},
    {{"SCHEMA"}, T, 0x9C00, nullptr, 578, 1129, kNone, nullptr, 0},
    {{"DBLINK"}, T, 0x9C00, nullptr, 75, 1003, kNone, nullptr, 0},
    {{"READ_ISOLATION_LEVEL"}, T, 0x1, nullptr, 578, 1120, kNone, nullptr, 0},
    {{"UPDATE_ISOLATION_LEVEL"}, T, 0x1, nullptr, 578, 1147, kNone, nullptr, 0},
    {{"HINTS", "ORHINTS"}, T, 0xCC00, nullptr, 0, 0, kNone, nullptr, 0},
    {{"UPDATEBUFF"}, N, 0x1, nullptr, 75, 1006, kNone, nullptr, 0},
    {{"BUFFSIZE", "READBUFF"}, N, 0x1, nullptr, 578, 1126, kNone, nullptr, 0},
    {{"DBZELTYPE"}, T, 0x6, nullptr, 578, 1069, kNone, nullptr, 0},
    {{"SQLLDR", "BULKLOAD"}, S, 0x1, nullptr, 578, 1042, kNone, nullptr, 0},
    {{"BL_LOG"}, T, 0x1, nullptr, 578, 1021, kNone, nullptr, 0},
    {{"BL_BADFILE"}, T, 0x1, nullptr, 75, 1048, kNone, nullptr, 0},
    {{"BL_DISCARDFILE"}, T, 0x1, nullptr, 75, 1051, kNone, nullptr, 0},
    {{"BL_DIRECT_PATH"}, S, 0x1, nullptr, 75, 1045, kNone, nullptr, 0},
    {{"BL_SQLLDR_PATH"}, T, 0x1, nullptr, 0, 0, kNone, nullptr, 0},
    {{"BL_CONTROL"}, T, 0x1, nullptr, 578, 1003, kNone, nullptr, 0},
    {{"BL_DATAFILE"}, T, 0x1, nullptr, 578, 1006, kNone, nullptr, 0},
    {{"BL_LOAD_METHOD"}, T, 0x1, nullptr, 75, 1060, kNone, nullptr, 0},
    {{"BL_OPTIONS", "SQLLDR_OPTIONS"}, T, 0x1, nullptr, 578, 1027, kNone, nullptr, 0},
    {{"BL_DELETE_DATAFILE", "BL_DELETE_FILES"}, S, 0x1, nullptr, 578, 1012, kText, "YES", 0},
    {{"BL_USE_PIPE"}, S, 0x1, nullptr, 578, 1033, kText, "NO", 0},
    {{"BL_PRESERVE_BLANKS"}, S, 0x1, nullptr, 75, 1063, kText, "NO", 0},
    {{"OR_THREADS"}, N, 0x1, nullptr, 0, 0, kNone, nullptr, 0},
    {{"OR_UPD_NOWHERE", "ORACLE_73", "ORACLE_73_OR_ABOVE"}, S, 0x1, nullptr, 75, 1012, kNone, nullptr, 0},
    {{"OR_PARTITION"}, T, 0x1, nullptr, 75, 1069, kNone, nullptr, 0},
    {{"SQLLDR_INDEX_OPTIONS", "BL_INDEX_OPTIONS"}, T, 0x1, nullptr, 75, 1057, kNone, nullptr, 0},
    {{"BL_RECOVERABLE"}, S, 0x1, nullptr, 75, 1072, kText, "YES", 0},
    {{"BL_SUPPRESS_NULLIF"}, T, 0xE, nullptr, 75, 1075, kNone, nullptr, 0},
    {{"DB_ONE_CONNECT_PER_THREAD", "ONE_CONNECTION_PER_THREAD"}, S, 0x1, nullptr, 75, 1078, kText, "YES", 0},
    {{"BL_RETURN_WARNINGS_AS_ERRORS"}, S, 0x1, nullptr, 75, 1081, kText, "NO", 0},
    {{"BL_DELETE_ONLY_DATAFILE"}, S, 0x1, nullptr, 75, 1084, kNone, nullptr, 0},
    {{"BL_SUPPRESS_ACTUAL_LOAD"}, S, 0x1, nullptr, 0, 0, kText, "NO", 0},
    {{"OR_IDENTITY_COLS"}, T, 0x6, nullptr, 75, 1087, kNone, nullptr, 0},
    {{"BL_DELIMITED_DATAFILE"}, S, 0x1, nullptr, 0, 0, kNone, nullptr, 0},
    {{"BL_TERMINATED_BY"}, T, 0x1, nullptr, 0, 0, kText, ",", 0},
    {{"BL_ENCLOSED_BY"}, T, 0x1, nullptr, 0, 0, kText, "\"", 0},
    {{"BL_BULKLOAD_API", "BL_API_BULKLOAD"}, S, 0x1, nullptr, 75, 1090, kNone, nullptr, 0},
    {{"BL_API_DATE_CACHESIZE"}, N, 0x1, nullptr, 0, 0, kNumber, nullptr, 1000},
    {{"BL_API_NO_INDEX_ERRORS"}, S, 0x1, nullptr, 0, 0, kText, "NO", 0},
    {{"BL_API_PARALLEL"}, S, 0x1, nullptr, 0, 0, kText, "NO", 0},
    {{"BL_API_NOLOG"}, S, 0x1, nullptr, 0, 0, kText, "YES", 0},
    {{"BL_API_SKIP_ROWS"}, N, 0x1, nullptr, 0, 0, kNumber, nullptr, 0},
    {{"BL_API_ROWS_TO_LOAD"}, N, 0x1, nullptr, 0, 0, kNumber, nullptr, 0},
    {{"BL_API_SKIP_INDEX_MAINTENANCE"}, S, 0x1, nullptr, 0, 0, kText, "YES", 0},
    {{"BL_API_SKIP_UNUSABLE_INDEXES"}, S, 0x1, nullptr, 0, 0, kText, "YES", 0},
    {{"BL_API_STREAMSIZE"}, N, 0x1, nullptr, 0, 0, kNumber, nullptr, 256000},
    {{"BL_API_ARRAYSIZE"}, N, 0x1, nullptr, 0, 0, kNone, nullptr, 0},
    {{"BL_PARFILE"}, T, 0x1, nullptr, 75, 1066, kNone, nullptr, 0},
    {{"BL_DEFAULT_DIR"}, T, 0x1, nullptr, 75, 1042, kNone, nullptr, 0},
};

// The null entry ends the list; option_check_words is given no count.
const char* const kLoadMethods[] = {"INSERT", "APPEND", "REPLACE", "TRUNCATE", nullptr};

constexpr char kSqlldrPathOption[] = "SQLLDRPATH";
// Counts the characters without the NUL and must change together with the name.
constexpr int32_t kSqlldrPathOptionLength = 10;

// BL_SQLLDR_PATH gives way to the host's SQLLDRPATH when that is set and not
// empty; a host failure while reading it leaves the option as given.
void apply_sqlldr_path_rule(OptionEntry* entry) {
    // With no BL_SQLLDR_PATH there is nothing to override, so the host is not asked and no note is
    // logged.
    if (!option_given(entry)) return;
    char* value = nullptr;
    int32_t length = 0;
    Status s = host_option_get(kSqlldrPathOption, kSqlldrPathOptionLength, 0, 0, 0, &value, &length,
                               kOptionHostAllocates, module_host_kernel()->task_memory_context);
    if (s != 0) return;
    // A null pointer, a zero length and a leading NUL all count as SQLLDRPATH not being set, and
    // BL_SQLLDR_PATH then stays in force.
    if (value != nullptr && length > 0 && value[0] != '\0') {
        // Only the flag is dropped. The host's path is not copied into the entry, and the option's
        // row has no default that could fill it again.
        entry->has_value = 0;
        host_log_printf(
            "%2zOption BL_SQLLDR_PATH is ignored. Please use ZEL system option SQLLDRPATH to specify the location of "
            "sqlldr.");
    }
    // The host allocated the buffer for this call, so it is released here even when it held an
    // empty text.
    if (value != nullptr) host_mem_free(value);
}

}  // namespace

// Takes the same rows and count as dataset_option_defaults, which keeps table entries and their
// default columns in step.
Status build_dataset_option_table(OptionSet* set) {
    return option_table_build(set, kDatasetRows, kDatasetOptionCount, 0);
}

// Runs the parser first because the checks read the entries it fills. The first failing step ends
// the call with its status and the later checks do not run. No defaults are applied here; that is
// left to dataset_option_defaults.
Status ordspar(OptionParseRequest* request, OptionSet* set, EngineHandle engine) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordspar");
    // A set that already has its table keeps it; building happens only on first use.
    if (set->engine_table == nullptr) {
        Status s = build_dataset_option_table(set);
        if (s != 0) return s;
    }
    Status s = option_run_gate_parser(request, set, engine);
    if (s != 0) return s;
    OptionEntry* table = set->engine_table;

    // The rule compares a data-set option with a library option, so it is skipped when the request
    // carries no connection.
    if (request->connection != nullptr) {
        const OptionSet* library = request->connection->options;
        // SERIALIZABLE reads are accepted only if the library's connection sharing is UNIQUE; with
        // any other sharing value the read level is refused. UPDATE_ISOLATION_LEVEL takes no part
        // in this test.
        if (!option_is(common_option(library, kComLibConnectionSharing), "UNIQUE") &&
            option_is(&table[kDsReadIsolationLevel], "SERIALIZABLE"))
            return option_refuse(&table[kDsReadIsolationLevel], kStatusSerializableNeedsUnique);
    }
    s = option_check_isolation_level(&table[kDsReadIsolationLevel]);
    if (s != 0) return s;
    s = option_check_isolation_level(&table[kDsUpdateIsolationLevel]);
    if (s != 0) return s;
    s = option_check_words(&table[kDsBlLoadMethod], kLoadMethods);
    if (s != 0) return s;
    // Comes last so that the note about an ignored path is logged only for options that passed
    // every check. It returns no status and cannot make the call fail.
    apply_sqlldr_path_rule(&table[kDsBlSqlldrPath]);
    return 0;
}

// Builds the table if needed, so it also works on a set that never went through ordspar. With the
// rows above, BL_USE_PIPE has the default "NO" and BL_API_STREAMSIZE 256000, while INSERTBUFF has
// none.
Status dataset_option_defaults(OptionSet* set) {
    if (set->engine_table == nullptr) {
        Status s = build_dataset_option_table(set);
        if (s != 0) return s;
    }
    return option_table_apply_defaults(set, kDatasetRows, kDatasetOptionCount);
}
