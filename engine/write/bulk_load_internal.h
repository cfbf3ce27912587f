// What the pieces of a SQL*Loader bulk load share: the load's records, the
// columns it writes, the file-reference routines, the control file and
// command line of the set-up, and small option readers.
#pragma once

#include <cstdint>

#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/option_access.h"
#include "engine/core/statement_records.h"
#include "engine/core/table_state.h"
#include "engine/write/bulk_load_records.h"
#include "engine/write/insert_row.h"
#include "engine/write/write_common.h"

constexpr Status kStatusLoadMethodExisting = status_from_bits(0x8002582Au);  // 75/42
constexpr Status kStatusLoadMethodNew = status_from_bits(0x8002582Bu);       // 75/43
constexpr Status kStatusLoadColumnType = status_from_bits(0x8002582Eu);      // 75/46, insert: column name
constexpr Status kStatusLoaderRan = status_from_bits(0x14025830u);           // 75/48, a note; insert: log name
constexpr Status kStatusLoaderFailed = status_from_bits(0x80025830u);        // 75/48, insert: log name
constexpr Status kStatusLoaderIo = status_from_bits(0x80025831u);            // 75/49
constexpr Status kStatusLoaderWarnings = status_from_bits(0x10025833u);      // 75/51, insert: log name
constexpr Status kStatusCommandNotRun = status_from_bits(0x80121078u);       // 578/120

// External types of the columns a load writes.
constexpr uint16_t kLoadExtString = 1;
constexpr uint16_t kLoadExtDouble = 4;
constexpr uint16_t kLoadExtCString = 5;
constexpr uint16_t kLoadExtVarchar = 9;
constexpr uint16_t kLoadExtDate = 12;
constexpr uint16_t kLoadExtRaw = 15;
constexpr uint16_t kLoadExtBinaryDouble = 22;
constexpr uint16_t kLoadExtLongVarchar = 94;
constexpr uint16_t kLoadExtLongVarraw = 95;
constexpr uint16_t kLoadExtCharz = 96;
constexpr uint16_t kLoadExtTimestamp = 187;
constexpr uint16_t kLoadExtTimestampTz = 188;
constexpr uint16_t kLoadExtIntervalYm = 189;
constexpr uint16_t kLoadExtIntervalDs = 190;
constexpr uint16_t kLoadExtTimestampLtz = 232;
inline bool load_ext_character(uint16_t ext) {
    return ext == kLoadExtString || ext == kLoadExtCString || ext == kLoadExtLongVarchar || ext == kLoadExtCharz;
}
inline bool load_ext_raw(uint16_t ext) { return ext == kLoadExtRaw || ext == kLoadExtLongVarraw; }

// The columns of a load in the order of the table's columns: the suite's
// BindItem and the CliColumn of the set the load works on (the insert
// statement's binds, or the columns orovar mapped for a new table).
struct LoadColumns {
    WrittenColumns written;
    CliColumnSet* binds = nullptr;  // NULL: each BindItem's own column

    int32_t count() const { return written.count; }
    BindItem* item(int32_t i) const { return written.item(i); }
    CliColumn* column(int32_t i) const {
        if (binds != nullptr) return static_cast<uint32_t>(i) < binds->count ? &binds->columns[i] : nullptr;
        BindItem* b = item(i);
        return b != nullptr ? b->column : nullptr;
    }
};
// The set chosen at set-up: the insert statement's binds for a table that
// existed, else the columns of the new table.
LoadColumns chosen_load_columns(TableHandle* table);
// The insert statement's binds, which the rows are written from.
LoadColumns bind_load_columns(TableHandle* table);

inline BulkLoadState* bulk_state(const TableHandle* table) {
    const TableState* state = table_state(table);
    return state != nullptr ? state->bulk_load : nullptr;
}

// Option reads of the load: the value for the DBMS of an option the user
// wrote (NULL otherwise), and of one that has a value.
const OptionText* user_given_text(const OptionEntry* entry);
const OptionText* valued_text(const OptionEntry* entry);
inline const OptionEntry* dataset_engine_option(const TableHandle* table, int index) {
    return engine_option(table->dataset_options, index);
}

// The bytes of the record buffer: the record length, twice that for
// delimited records, whose enclosed values may double their enclosures.
inline int32_t bl_record_capacity(const BulkLoadState* load) {
    const int32_t length = load->record_length > 0 ? load->record_length : 1;
    return (load->mode & kBulkModeDelimited) != 0 ? 2 * length : length;
}

// File references: assign the named file and fill the open attributes, open
// into the BulkLoadState, close.
Status bl_ctl_assign(TableHandle* table, HostFileAttributes* attributes);
Status bl_ctl_open(TableHandle* table, const HostFileAttributes* attributes);
Status bl_ctl_close(TableHandle* table);
Status bl_par_assign(TableHandle* table, HostFileAttributes* attributes);
Status bl_par_open(TableHandle* table, const HostFileAttributes* attributes);
Status bl_par_close(TableHandle* table);
Status bl_dat_assign(TableHandle* table, HostFileAttributes* attributes);
Status bl_log_open(TableHandle* table, const HostFileAttributes* attributes);
Status bl_log_close(TableHandle* table);

// Writes the text through the open file, again from where the host stopped
// each time it took one record (0x1009).
Status bl_write_text(HostFile* file, const char* text, int32_t length);

// The control file: written to the open control file with its column list,
// the record length fixed in the state, then the file closed.
Status bl_write_control(TableHandle* table, BulkLoadState* load);
// The loader command line (and the parameter file when BL_PARFILE is
// given): kept in the state with the password, traced masked.
Status bl_make_command(TableHandle* table, BulkLoadState* load);
// The kept command with its password overwritten by 'X' characters, into
// the caller's buffer of command_length + 1 bytes.
void bl_masked_command(const BulkLoadState* load, char* buffer);
