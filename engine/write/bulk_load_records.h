// The engine's records of one table under bulk load: the load's state (file
// references, open files, record buffer, loader command, mode) and the
// names of its files. Both come zero-filled from the TableHandle's pool and
// go with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/host_kernel.h"
#include "engine/core/option_records.h"

constexpr int kFileReferenceBytes = 8;

// The ten names of a load, each NUL-terminated.
struct BulkLoadFileNames {
    OptionText control;   // BL_CONTROL, else base + ".ctl"
    OptionText parfile;   // BL_PARFILE, else base + ".par"
    OptionText data;      // BL_DATAFILE, else base + ".dat"
    OptionText log;       // BL_LOG, else base + ".log"
    OptionText discard;   // BL_DISCARDFILE, else base + ".dsc"
    OptionText bad;       // BL_BADFILE, else base + ".bad"
    OptionText program;   // BL_SQLLDR_PATH, else SQLLDRPATH in double quotes, else "sqlldr"
    OptionText direct;    // BL_DIRECT_PATH, else "TRUE"
    OptionText options;   // BL_OPTIONS, else ", ERRORS=1000000"
    OptionText method;    // BL_LOAD_METHOD, else APPEND (table existed) or INSERT (new)
};
static_assert(sizeof(BulkLoadFileNames) == 240);
static_assert(offsetof(BulkLoadFileNames, log) == 72);
static_assert(offsetof(BulkLoadFileNames, program) == 144);
static_assert(offsetof(BulkLoadFileNames, method) == 216);

struct BulkLoadState {
    char control_ref[kFileReferenceBytes];  // eight blanks until the host names the reference
    char parfile_ref[kFileReferenceBytes];
    char data_ref[kFileReferenceBytes];
    char log_ref[kFileReferenceBytes];
    HostFile* control_file;
    HostFile* parfile_file;
    HostFile* log_file;
    HostFile* data_file;                    // the data file, or the pipe to the loader
    uint8_t* record;                        // one data record, record_length bytes
    int32_t record_length;                  // the longest record
    int32_t password_offset;                // where the password stands in the command
    char* command;                          // the loader command line, NUL-terminated; holds
                                            // the password when no parameter file is used
    int32_t command_length;                 // without the NUL
    int32_t password_length;                // 0: the command holds no password
    BulkLoadFileNames* names;
    uint32_t mode;                          // kBulkMode*
    int32_t reserved2;
    const char* terminator;                 // delimited records only
    int32_t terminator_length;
    int32_t reserved3;
    const char* enclosure;                  // delimited records only
    int32_t enclosure_length;
    int32_t reserved4;
};
static_assert(offsetof(BulkLoadState, parfile_ref) == 8);
static_assert(offsetof(BulkLoadState, log_ref) == 24);
static_assert(offsetof(BulkLoadState, control_file) == 32);
static_assert(offsetof(BulkLoadState, data_file) == 56);
static_assert(offsetof(BulkLoadState, record) == 64);
static_assert(offsetof(BulkLoadState, record_length) == 72);
static_assert(offsetof(BulkLoadState, command) == 80);
static_assert(offsetof(BulkLoadState, command_length) == 88);
static_assert(offsetof(BulkLoadState, names) == 96);
static_assert(offsetof(BulkLoadState, mode) == 104);
static_assert(offsetof(BulkLoadState, terminator) == 112);
static_assert(offsetof(BulkLoadState, enclosure) == 128);
static_assert(sizeof(BulkLoadState) == 144);

constexpr uint32_t kBulkModeDelimited = 0x1;
constexpr uint32_t kBulkModeDirectPath = 0x2;
