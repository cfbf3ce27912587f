// xot_prepare, xot_free and oryoeinf: what a threaded read sets up once,
// before ZELGATE starts its threads, and releases after they end.
#include "engine/read/threaded_prepare.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/engine_globals.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/read/read_buffers.h"
#include "engine/read/sql_text_common.h"

namespace {

constexpr int32_t kRowAlign = 8;
constexpr uint32_t kFreeKnownSize = 0;

constexpr char16_t kExecWord[] = u"exec ";
constexpr char16_t kExecuteWord[] = u"execute ";
constexpr char16_t kBlockBegin[] = u"begin ";
constexpr char16_t kBlockEnd[] = u"; end;";
template <size_t N>
constexpr int64_t units_of(const char16_t (&)[N]) {
    return static_cast<int64_t>(N - 1);
}
// Bytes of the host encoding that one UTF-16 unit can take at most.
constexpr int32_t kHostBytesPerUnit = 3;

// The at-sign that may lead a connect string.
constexpr char kAtSign[] = "@";

// A Libname option's text as it goes to Oracle: its DBMS form.
void option_text_ref(const OptionSet* libname, int index, const char** text, int32_t* length) {
    const OptionText* value = option_sql_text(engine_option(libname, index));
    *text = value != nullptr ? value->text : nullptr;
    *length = value != nullptr && value->text != nullptr ? value->length : 0;
}

// A converted statement, when ZELGATE gave one in EXEC form.
void convert_statement(const char* given, HostPool* pool, char** text, int32_t* length) {
    if (given == nullptr) return;
    char* converted = nullptr;
    int32_t converted_length = 0;
    if (exec_to_plsql_block(given, pool, &converted, &converted_length) == kExecConverted) {
        *text = converted;
        *length = converted_length;
    }
}

void free_text(HostPool* pool, char** text, int32_t length) {
    if (*text != nullptr) pool_free(pool, *text, static_cast<int64_t>(length) + 1, kFreeKnownSize);
    *text = nullptr;
}

// ---------------------------------------------------------------------------
// The options that code 138 lists when the user gave them.
// ---------------------------------------------------------------------------
enum class Level { kCommonLibname, kCommonDataset, kEngineLibname, kEngineDataset };
struct ListedOption {
    Level level;
    int index;
    Level fallback_level;  // used when the first is not given by the user
    int fallback_index;    // -1: none
};
constexpr ListedOption kListedOptions[] = {
    {Level::kCommonLibname, 2, Level::kCommonLibname, -1},
    {Level::kCommonLibname, 5, Level::kCommonLibname, -1},
    {Level::kCommonLibname, 30, Level::kCommonLibname, -1},
    {Level::kCommonLibname, 20, Level::kCommonDataset, 19},
    {Level::kCommonLibname, 8, Level::kCommonLibname, -1},
    {Level::kCommonLibname, 9, Level::kCommonLibname, -1},
    {Level::kCommonLibname, 17, Level::kCommonDataset, 14},
    {Level::kCommonLibname, 0, Level::kCommonDataset, 17},
    {Level::kCommonLibname, 19, Level::kCommonLibname, -1},
    {Level::kCommonDataset, 8, Level::kCommonDataset, -1},
    {Level::kCommonDataset, 6, Level::kCommonDataset, -1},
    {Level::kCommonDataset, 7, Level::kCommonDataset, -1},
    {Level::kCommonDataset, 9, Level::kCommonDataset, -1},
    {Level::kCommonDataset, 5, Level::kCommonDataset, -1},
    {Level::kCommonDataset, 4, Level::kCommonDataset, -1},
    {Level::kEngineLibname, kLibSchema, Level::kEngineDataset, kDsSchema},
    {Level::kEngineLibname, kLibDblink, Level::kEngineDataset, kDsDblink},
};
static_assert(sizeof(kListedOptions) / sizeof(kListedOptions[0]) == kXotGivenOptionsMax);

const OptionEntry* entry_at(const OptionSet* libname, const OptionSet* dataset, Level level, int index) {
    if (index < 0) return nullptr;
    switch (level) {
    case Level::kCommonLibname:
        return libname != nullptr && index < libname->common_count ? common_option(libname, index) : nullptr;
    case Level::kCommonDataset:
        return dataset != nullptr && index < dataset->common_count ? common_option(dataset, index) : nullptr;
    case Level::kEngineLibname:
        return engine_option(libname, index);
    case Level::kEngineDataset:
        return engine_option(dataset, index);
    }
    return nullptr;
}

bool user_gave(const OptionEntry* entry) { return entry != nullptr && entry->user_given != 0; }

void write_given_options(const OptionSet* libname, const OptionSet* dataset, uint8_t* out) {
    int16_t count = 0;
    uint8_t* next = out + sizeof count;
    for (const ListedOption& listed : kListedOptions) {
        const OptionEntry* entry = entry_at(libname, dataset, listed.level, listed.index);
        if (!user_gave(entry)) entry = entry_at(libname, dataset, listed.fallback_level, listed.fallback_index);
        if (!user_gave(entry) || entry->names[0] == nullptr) continue;
        XotOptionName name{};
        name.length = static_cast<int16_t>(strnlen(entry->names[0], kXotOptionNameBytes));
        std::memcpy(name.name, entry->names[0], static_cast<size_t>(name.length));
        std::memcpy(next, &name, sizeof name);
        next += sizeof name;
        ++count;
    }
    std::memcpy(out, &count, sizeof count);
}

}  // namespace

int32_t exec_to_plsql_block(const char* text, HostPool* pool, char** out, int32_t* out_length) {
    const int32_t bytes = length_or_zero(text);
    if (bytes == 0) return kExecNotExecForm;
    const HostEncodingRecord& encoding = module_host_kernel()->encoding;

    // One UTF-16 unit per host byte at most.
    const int32_t wide_room = 2 * bytes;
    auto* wide = static_cast<char16_t*>(pool_alloc(pool, static_cast<size_t>(wide_room), 0));
    if (wide == nullptr) return kExecFailed;
    int32_t wide_bytes = 0;
    if (encoding.to_utf16(text, bytes, wide, wide_room, &wide_bytes) != 0) {
        pool_free(pool, wide, wide_room, kFreeKnownSize);
        return kExecFailed;
    }
    int64_t units = wide_bytes / 2;
    int64_t offset = 0;
    justify_field_w(wide, units, kJustifyLeft, &units, &offset);

    const bool exec_form =
        (units > units_of(kExecWord) - 1 && utf16_equal_nocase(wide, kExecWord, units_of(kExecWord)) != 0) ||
        (units > units_of(kExecuteWord) && utf16_equal_nocase(wide, kExecuteWord, units_of(kExecuteWord)) != 0);
    const int64_t blank = exec_form ? find_wchar(wide, units, kPadBlankUnit) : -1;
    if (blank <= 0) {
        pool_free(pool, wide, wide_room, kFreeKnownSize);
        return kExecNotExecForm;
    }

    // "begin " + the text from its first blank on + "; end;"
    const int64_t block_units = units_of(kBlockBegin) + (units - blank) + units_of(kBlockEnd);
    const auto block_bytes = static_cast<int32_t>(block_units * 2);
    auto* block = static_cast<char16_t*>(pool_alloc(pool, static_cast<size_t>(block_bytes), 0));
    const int32_t host_room = static_cast<int32_t>(block_units) * kHostBytesPerUnit;
    auto* host_text = block != nullptr ? static_cast<char*>(pool_alloc(pool, static_cast<size_t>(host_room), 0))
                                       : nullptr;
    int32_t result = kExecFailed;
    if (host_text != nullptr) {
        concat_padded_w(block, block_units, kNoSeparator, 3, kBlockBegin, units_of(kBlockBegin), wide + blank,
                        units - blank, kBlockEnd, units_of(kBlockEnd));
        int32_t host_bytes = 0;
        if (encoding.from_utf16(block, block_bytes, host_text, host_room, &host_bytes) == 0) {
            auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<size_t>(host_bytes) + 1, 0));
            if (copy != nullptr) {
                std::memcpy(copy, host_text, static_cast<size_t>(host_bytes));
                copy[host_bytes] = '\0';
                *out = copy;
                *out_length = host_bytes;
                result = kExecConverted;
            }
        }
    }
    if (host_text != nullptr) pool_free(pool, host_text, host_room, kFreeKnownSize);
    if (block != nullptr) pool_free(pool, block, block_bytes, kFreeKnownSize);
    pool_free(pool, wide, wide_room, kFreeKnownSize);
    return result;
}

Status xot_prepare(TableHandle* table, XotReadRequest* read) {
    read->flags |= kXotReadPrepared;
    auto* context = static_cast<XotReadContext*>(pool_alloc(table->pool, sizeof(XotReadContext), kPoolZeroFill));
    if (context == nullptr) return kStatusOutOfMemory;
    std::memset(context, 0, sizeof *context);
    read->context = context;

    const EngineHandle engine = table_engine(table);
    context->cli_ops = &engine_globals(engine)->cli_ops;
    const int32_t row_length = (table->row_length + kRowAlign - 1) / kRowAlign * kRowAlign;
    read->row_length = row_length;
    context->rows_per_buffer = read_rows_per_buffer(table, row_length);

    const ColumnList* list = table->alternate_columns != nullptr ? table->alternate_columns : table->columns;
    context->column_count = list != nullptr && list->matched_count > 0 ? static_cast<uint32_t>(list->matched_count) : 0;
    context->pool = table->pool;

    const OptionSet* libname = table_libname_options(table);
    option_text_ref(libname, kLibUser, &context->user, &context->user_length);
    option_text_ref(libname, kLibPassword, &context->password, &context->password_length);
    option_text_ref(libname, kLibPath, &context->path, &context->path_length);
    if (context->path_length > 0 && compare_padded(context->path, 1, kAtSign, 1, kPadBlank) == 0) {
        ++context->path;
        --context->path_length;
    }

    convert_statement(read->pre_statement, table->pool, &context->pre_statement, &context->pre_statement_length);
    convert_statement(read->post_statement, table->pool, &context->post_statement, &context->post_statement_length);
    context->connection_counter = 0;
    return 0;
}

Status xot_free(TableHandle* table, XotReadRequest* read) {
    XotReadContext* context = read->context;
    if (context == nullptr) return 0;
    free_text(table->pool, &context->pre_statement, context->pre_statement_length);
    free_text(table->pool, &context->post_statement, context->post_statement_length);
    pool_free(table->pool, context, sizeof *context, kFreeKnownSize);
    read->context = nullptr;
    return 0;
}

Status oryoeinf(GateRequest* request, int32_t code, void* out) {
    if (trace_entry_on()) host_trace_printf("ORACLE: oryoeinf");
    int32_t answer = 0;
    switch (code) {
    case kXotInfoOne:
        answer = 1;
        std::memcpy(out, &answer, sizeof answer);
        return 0;
    case kXotInfoMinusOne:
        answer = -1;
        std::memcpy(out, &answer, sizeof answer);
        return 0;
    case kXotInfoGivenOptions: {
        const TableHandle* table = request != nullptr ? request->table : nullptr;
        const OptionSet* libname = request != nullptr && request->library != nullptr ? request->library->options
                                                                                      : nullptr;
        if (libname == nullptr && table != nullptr) libname = table_libname_options(table);
        const OptionSet* dataset = table != nullptr ? table_dataset_options(table) : nullptr;
        write_given_options(libname, dataset, static_cast<uint8_t*>(out));
        return 0;
    }
    default:
        return kStatusUnknownRequest;
    }
}
