// bl_setup, the names of a load's files and the file-reference routines.
// Both load methods name their files, so a refused BL_LOAD_METHOD or a
// failing unique-number service also stops a direct-path load.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/engine_init.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"
#include "engine/read/sql_text_common.h"
#include "engine/write/bulk_load.h"
#include "engine/write/bulk_load_internal.h"
#include "engine/write/direct_path_load.h"

namespace {

constexpr uint32_t kLoadAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr char kBlankReference[] = "        ";
constexpr char kDeviceDisk[] = "DISK    ";
constexpr char kDevicePipe[] = "PIPE    ";
constexpr uint32_t kOpenWordOutput = 2;
constexpr int32_t kNumberRoom = 60;
constexpr int32_t kTablePartBytes = 50;
constexpr int32_t kBaseNameBytes = kGateWorkDirectoryBytes;
constexpr char kBasePrefix[] = "BL_";
constexpr char kExtensionControl[] = ".ctl";
constexpr char kExtensionParfile[] = ".par";
constexpr char kExtensionData[] = ".dat";
constexpr char kExtensionLog[] = ".log";
constexpr char kExtensionDiscard[] = ".dsc";
constexpr char kExtensionBad[] = ".bad";
constexpr int32_t kExtensionLength = 4;
constexpr char kDefaultProgram[] = "sqlldr";
constexpr char kDefaultDirect[] = "TRUE";
constexpr char kDefaultOptions[] = ", ERRORS=1000000";
constexpr char kMethodInsert[] = "INSERT";
constexpr char kMethodAppend[] = "APPEND";
constexpr char kSqlldrPathOption[] = "SQLLDRPATH";
constexpr char kDefaultTerminator[] = ",";
constexpr char kDefaultEnclosure[] = "\"";

void* alloc_zeroed(TableHandle* table, size_t size) {
    void* p = pool_alloc(table->pool, size, kLoadAllocFlags);
    if (p != nullptr) std::memset(p, 0, size);
    return p;
}

// A NUL-terminated copy of the pieces joined, as the name's OptionText.
Status set_name(TableHandle* table, OptionText* name, const char* a, int32_t la, const char* b = nullptr,
                int32_t lb = 0) {
    la = std::max(la, 0);
    lb = b != nullptr ? std::max(lb, 0) : 0;
    const int32_t length = la + lb;
    auto* text = static_cast<char*>(alloc_zeroed(table, static_cast<size_t>(length) + 1));
    if (text == nullptr) return kStatusOutOfMemory;
    if (la > 0) std::memcpy(text, a, static_cast<size_t>(la));
    if (lb > 0) std::memcpy(text + la, b, static_cast<size_t>(lb));
    text[length] = '\0';
    name->length = length;
    name->size = length + 1;
    name->text = text;
    name->pool = table->pool;
    return 0;
}

// The supplied value, else the base name and the extension.
Status supplied_or_default(TableHandle* table, OptionText* name, int option, const char* base, int32_t base_length,
                           const char* extension) {
    if (const OptionText* given = user_given_text(dataset_engine_option(table, option)); given != nullptr)
        return set_name(table, name, given->text, given->length);
    return set_name(table, name, base, base_length, extension, kExtensionLength);
}

// The number of ZELGATE's unique-number service in decimal.
Status unique_number_text(TableHandle* table, char* digits, int32_t* length) {
    EngineHandle engine = table_engine(table);
    double number = 0;
    Status s = engine_slot_fn<GateUniqueNumberFn>(engine, kSlotGateUniqueNumber)(engine, &number);
    if (s != 0) return s;
    const double whole = std::trunc(number);
    const int32_t n = std::isfinite(whole) && whole >= INT32_MIN && whole <= INT32_MAX ? static_cast<int32_t>(whole) : 0;
    *length = kNumberRoom;
    return format_int_pictured(n, digits, length, static_cast<const char*>(engine_slot(engine, kSlotNumberPicture)));
}

// The table name as the files carry it. With quoted table names the name
// loses its blanks. A path separator in a quoted name would put the files
// elsewhere than the directory, so it becomes an underscore.
int32_t table_part(const TableHandle* table, char* part) {
    const OptionText& name = table->name_dbms.text != nullptr ? table->name_dbms : table->name_given;
    const bool squeeze = option_is(common_option(table_libname_options(table), kComLibQuoteTableNames), "YES");
    int32_t used = 0;
    for (int32_t i = 0; i < name.length && used < kTablePartBytes; ++i) {
        char c = name.text[i];
        if (squeeze && c == ' ') continue;
        if (c == '/' || c == '\\') c = '_';
        part[used++] = c;
    }
    return used;
}

Status load_program(TableHandle* table, OptionText* name) {
    if (const OptionText* path = valued_text(dataset_engine_option(table, kDsBlSqlldrPath)); path != nullptr)
        return set_name(table, name, path->text, path->length);
    char* value = nullptr;
    int32_t length = 0;
    Status s = host_option_get(kSqlldrPathOption, sizeof kSqlldrPathOption - 1, 0, 0, 0, &value, &length,
                               kOptionHostAllocates, nullptr);
    if (s == 0 && value != nullptr && length > 0) {
        const int32_t room = 2 * length + 2;
        auto* quoted = static_cast<char*>(alloc_zeroed(table, static_cast<size_t>(room)));
        if (quoted == nullptr) {
            host_mem_free(value);
            return kStatusOutOfMemory;
        }
        const int32_t used = quote_name(value, length, quoted, room);
        host_mem_free(value);
        return set_name(table, name, quoted, std::max(used, 0));
    }
    if (value != nullptr) host_mem_free(value);
    return set_name(table, name, kDefaultProgram, sizeof kDefaultProgram - 1);
}

Status load_method(TableHandle* table, OptionText* name) {
    const bool existed = (table_state(table)->flags & kTableBulkIntoExisting) != 0;
    const OptionEntry* entry = dataset_engine_option(table, kDsBlLoadMethod);
    if (const OptionText* given = user_given_text(entry); given != nullptr) {
        const bool insert = option_is(entry, kMethodInsert);
        if (existed && insert) return kStatusLoadMethodExisting;
        if (!existed && !insert) return kStatusLoadMethodNew;
        return set_name(table, name, given->text, given->length);
    }
    return existed ? set_name(table, name, kMethodAppend, sizeof kMethodAppend - 1)
                   : set_name(table, name, kMethodInsert, sizeof kMethodInsert - 1);
}

Status assign_disk(char* reference, const OptionText& name, HostFileAttributes* attributes,
                   int32_t record_length) {
    std::memcpy(reference, kBlankReference, kFileReferenceBytes);
    Status s = host_fileref_assign(reference, current_task_io_context(), kDeviceDisk, name.text, name.length, 0);
    if (s != 0) return s;
    *attributes = HostFileAttributes{kOpenWordOutput, kOpenWordOutput, record_length};
    return 0;
}

Status open_into(const char* reference, const HostFileAttributes* attributes, HostFile** file) {
    *file = nullptr;
    return host_file_open(reference, attributes, file);
}

Status close_of(HostFile** file) {
    if (*file == nullptr) return 0;
    Status s = host_file_close(*file);
    *file = nullptr;
    return s;
}

}  // namespace

const OptionText* user_given_text(const OptionEntry* entry) {
    if (entry == nullptr || entry->user_given == 0) return nullptr;
    return option_sql_text(entry);
}

const OptionText* valued_text(const OptionEntry* entry) { return option_sql_text(entry); }

LoadColumns chosen_load_columns(TableHandle* table) {
    if ((table_state(table)->flags & kTableBulkIntoExisting) != 0) return bind_load_columns(table);
    LoadColumns c;
    c.written = written_columns(table);
    return c;
}

LoadColumns bind_load_columns(TableHandle* table) {
    LoadColumns c;
    c.written = written_columns(table);
    EngineStatement* insert = table_state(table)->statements[kStatementInsert];
    static CliColumnSet empty{};
    c.binds = insert != nullptr ? &insert->binds : &empty;
    return c;
}

Status bl_ctl_assign(TableHandle* table, HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    return assign_disk(load->control_ref, load->names->control, attributes, 0);
}
Status bl_ctl_open(TableHandle* table, const HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    return open_into(load->control_ref, attributes, &load->control_file);
}
Status bl_ctl_close(TableHandle* table) { return close_of(&bulk_state(table)->control_file); }

Status bl_par_assign(TableHandle* table, HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    return assign_disk(load->parfile_ref, load->names->parfile, attributes, 0);
}
Status bl_par_open(TableHandle* table, const HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    return open_into(load->parfile_ref, attributes, &load->parfile_file);
}
Status bl_par_close(TableHandle* table) { return close_of(&bulk_state(table)->parfile_file); }

// A pipe load's reference names the loader command: the host starts it
// when the pipe is opened. The file's records are as long as the longest
// the writer makes: a delimited record whose values doubled their
// enclosures outgrows the record length and must still go in one write.
Status bl_dat_assign(TableHandle* table, HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    if ((table_state(table)->flags & kTableBulkThroughPipe) == 0)
        return assign_disk(load->data_ref, load->names->data, attributes, bl_record_capacity(load));
    std::memcpy(load->data_ref, kBlankReference, kFileReferenceBytes);
    Status s = host_fileref_assign(load->data_ref, current_task_io_context(), kDevicePipe, load->command,
                                   load->command_length, 0);
    if (s != 0) return s;
    *attributes = HostFileAttributes{kOpenWordOutput, kOpenWordOutput, bl_record_capacity(load)};
    return 0;
}

Status bl_log_open(TableHandle* table, const HostFileAttributes* attributes) {
    BulkLoadState* load = bulk_state(table);
    return open_into(load->log_ref, attributes, &load->log_file);
}
Status bl_log_close(TableHandle* table) { return close_of(&bulk_state(table)->log_file); }

Status bl_file_names(TableHandle* table, BulkLoadFileNames* names, int32_t) {
    char number[kNumberRoom];
    int32_t number_length = 0;
    Status s = unique_number_text(table, number, &number_length);
    if (s != 0) return s;

    // The directory text is used as it stands: no separator is added.
    const char* directory = nullptr;
    int32_t directory_length = 0;
    char* work = nullptr;
    const OptionText* dir = user_given_text(dataset_engine_option(table, kDsBlDefaultDir));
    if (dir == nullptr) dir = user_given_text(engine_option(table_libname_options(table), kLibBlDefaultDir));
    if (dir != nullptr) {
        directory = dir->text;
        directory_length = dir->length;
    } else {
        work = static_cast<char*>(alloc_zeroed(table, kGateWorkDirectoryBytes));
        if (work == nullptr) return kStatusOutOfMemory;
        EngineHandle engine = table_engine(table);
        s = engine_slot_fn<GateWorkDirectoryFn>(engine, kSlotGateWorkDirectory)(engine, work);
        if (s != 0) {
            pool_free(table->pool, work, kGateWorkDirectoryBytes, 0);
            return s;
        }
        directory = work;
        directory_length = static_cast<int32_t>(strnlen(work, kGateWorkDirectoryBytes));
    }

    char part[kTablePartBytes];
    const int32_t part_length = table_part(table, part);
    char base[kBaseNameBytes];
    const int32_t base_length =
        concat_padded(base, kBaseNameBytes, kNoSeparator, 5, directory, directory_length, kBasePrefix,
                      static_cast<int32_t>(sizeof kBasePrefix - 1), part, part_length, "_", 1, number, number_length);
    if (work != nullptr) pool_free(table->pool, work, kGateWorkDirectoryBytes, 0);

    if (s == 0) s = supplied_or_default(table, &names->control, kDsBlControl, base, base_length, kExtensionControl);
    if (s == 0) s = supplied_or_default(table, &names->parfile, kDsBlParfile, base, base_length, kExtensionParfile);
    if (s == 0) s = supplied_or_default(table, &names->data, kDsBlDatafile, base, base_length, kExtensionData);
    if (s == 0) s = supplied_or_default(table, &names->log, kDsBlLog, base, base_length, kExtensionLog);
    if (s == 0) s = supplied_or_default(table, &names->discard, kDsBlDiscardfile, base, base_length, kExtensionDiscard);
    if (s == 0) s = supplied_or_default(table, &names->bad, kDsBlBadfile, base, base_length, kExtensionBad);
    if (s == 0) s = load_program(table, &names->program);
    if (s == 0) {
        const OptionText* direct = user_given_text(dataset_engine_option(table, kDsBlDirectPath));
        s = direct != nullptr ? set_name(table, &names->direct, direct->text, direct->length)
                              : set_name(table, &names->direct, kDefaultDirect, sizeof kDefaultDirect - 1);
    }
    if (s == 0) {
        const OptionText* options = user_given_text(dataset_engine_option(table, kDsBlOptions));
        s = options != nullptr ? set_name(table, &names->options, options->text, options->length)
                               : set_name(table, &names->options, kDefaultOptions, sizeof kDefaultOptions - 1);
    }
    if (s == 0) s = load_method(table, &names->method);
    return s;
}

Status bl_setup(TableHandle* table) {
    TableState* state = table_state(table);
    auto* names = static_cast<BulkLoadFileNames*>(alloc_zeroed(table, sizeof(BulkLoadFileNames)));
    if (names == nullptr) return kStatusOutOfMemory;
    Status s = bl_file_names(table, names, 0);
    if (s != 0) return s;
    auto* load = static_cast<BulkLoadState*>(alloc_zeroed(table, sizeof(BulkLoadState)));
    if (load == nullptr) return kStatusOutOfMemory;
    state->bulk_load = load;

    if (option_is(dataset_engine_option(table, kDsBlBulkloadApi), "YES")) {
        load->names = names;
        load->mode |= kBulkModeDirectPath;
        return direct_path_setup(table);
    }

    if (option_is(dataset_engine_option(table, kDsBlDelimitedDatafile), "YES")) {
        load->mode |= kBulkModeDelimited;
        const OptionText* t = user_given_text(dataset_engine_option(table, kDsBlTerminatedBy));
        load->terminator = t != nullptr ? t->text : kDefaultTerminator;
        load->terminator_length = t != nullptr ? t->length : 1;
        const OptionText* e = user_given_text(dataset_engine_option(table, kDsBlEnclosedBy));
        load->enclosure = e != nullptr ? e->text : kDefaultEnclosure;
        load->enclosure_length = e != nullptr ? e->length : 1;
    }

    std::memcpy(load->control_ref, kBlankReference, kFileReferenceBytes);
    std::memcpy(load->parfile_ref, kBlankReference, kFileReferenceBytes);
    std::memcpy(load->data_ref, kBlankReference, kFileReferenceBytes);
    std::memcpy(load->log_ref, kBlankReference, kFileReferenceBytes);
    load->names = names;

    HostFileAttributes attributes{};
    s = bl_ctl_assign(table, &attributes);
    if (s == 0) s = bl_ctl_open(table, &attributes);
    if (s != 0) return s;
    s = bl_write_control(table, load);
    if (s != 0) {
        bl_ctl_close(table);
        return s;
    }

    load->record = static_cast<uint8_t*>(alloc_zeroed(table, static_cast<size_t>(bl_record_capacity(load))));
    if (load->record == nullptr) return kStatusOutOfMemory;

    s = bl_make_command(table, load);
    if (s != 0) return s;

    s = bl_dat_assign(table, &attributes);
    if (s == 0) s = open_into(load->data_ref, &attributes, &load->data_file);
    if (s != 0) {
        close_of(&load->data_file);
        return s;
    }
    state->flags |= kTableBulkLoadPrepared;
    return 0;
}
