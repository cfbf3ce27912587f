// bulk_load_finish: at the close of a table under bulk load, the data file
// (or pipe) is closed, the loader runs, its log is copied into the suite's
// log between two banners, the load files are deleted as the options ask,
// and the loader's exit code becomes the suite's note, warning or error.
//
// A pipe load's loader was started when the pipe opened; closing the pipe
// waits for it, and how it ended is the close's answer, so that a failed
// pipe load is not reported as loaded.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/engine_init.h"
#include "engine/core/option_indexes.h"
#include "engine/write/bulk_load.h"
#include "engine/write/bulk_load_internal.h"
#include "engine/write/direct_path_load.h"

namespace {

constexpr uint32_t kLoaderSetting = 0x3044;
constexpr uint32_t kLoaderSettingBit = 0x8000000;
constexpr uint32_t kLogOpenWord1 = 0x1011;
constexpr uint32_t kLogOpenWord2 = 1;
constexpr int32_t kLogRecordBytes = 1024;
constexpr int kExitWarnings = 2;
constexpr int kExitFailed = 1;
constexpr char kDeviceDisk[] = "DISK    ";
constexpr char kBeginBanner[] = "************** Begin:  SQL*Loader Log File **************";
constexpr char kEndBanner[] = "************** End:    SQL*Loader Log File **************";

bool option_yes(const TableHandle* table, int index) { return option_is(dataset_engine_option(table, index), "YES"); }

// The exit code a pipe's close tells.
int pipe_exit_code(Status close_status) {
    if (close_status == 0) return 0;
    if (status_same(close_status, static_cast<uint32_t>(kStatusPipeCommandWarnings))) return kExitWarnings;
    return kExitFailed;
}

void mask_command_password(BulkLoadState* load) {
    if (load->command == nullptr || load->password_length <= 0) return;
    std::memset(load->command + load->password_offset, 'X', static_cast<size_t>(load->password_length));
}

Status run_loader(BulkLoadState* load, int32_t* exit_code) {
    int32_t setting = 0;
    bool switched = false;
    if (host_setting_get(kLoaderSetting, 0, &setting, 0, 0) == 0 && setting == 0)
        switched = host_setting_set(kLoaderSetting, kLoaderSettingBit, 1, 0) == 0;
    const HostCommandOptions options{2, 2, nullptr};
    const Status s = host_os_command(load->command, -load->command_length, exit_code, &options);
    // The command is not run again: its password need not stay in memory.
    mask_command_password(load);
    if (*exit_code != 0 && sql_trace_on())
        host_trace_printf("ORACLE: **Operating System code from Sqlldr** =  %d", *exit_code);
    if (switched) {
        const Status back = host_setting_set(kLoaderSetting, kLoaderSettingBit, 0, 0);
        if (back < 0) return back;
    }
    if (s != 0) return status_same(s, static_cast<uint32_t>(kStatusUnknownRequest)) ? kStatusCommandNotRun : s;
    return 0;
}

Status copy_log(TableHandle* table, BulkLoadState* load, int32_t exit_code, Status* close_status) {
    const OptionText& log = load->names->log;
    Status s = host_fileref_assign(load->log_ref, current_task_io_context(), kDeviceDisk, log.text, log.length, 0);
    if (s != 0) return s;
    const HostFileAttributes attributes{kLogOpenWord1, kLogOpenWord2, kLogRecordBytes};
    s = bl_log_open(table, &attributes);
    if (s != 0) {
        if (exit_code == 0) return s;
        char code[16];
        const int n = std::snprintf(code, sizeof code, "%d", exit_code);
        host_msg_set_inserts(1, code, n + 1);
        return kStatusLoaderIo;
    }
    const bool pipe = (table_state(table)->flags & kTableBulkThroughPipe) != 0;
    host_log_printf("%n%s", kBeginBanner);
    char text[kLogRecordBytes + 1];
    for (;;) {
        int32_t length = 0;
        s = load->log_file->ops->read(load->log_file, text, kLogRecordBytes, &length);
        if (s != 0 && s != kResultEndOfData) {
            bl_log_close(table);
            return s;
        }
        if (s == kResultEndOfData && length <= 0) break;
        if (length <= 0 && pipe) {
            if (trace_entry_on()) host_trace_printf("ORACLE: Waiting for SQL*Loader to be done...%c", '\n');
        } else {
            text[std::min(std::max(length, 0), kLogRecordBytes)] = '\0';
            host_log_printf("%s", text);
        }
        if (s == kResultEndOfData) break;
    }
    host_log_printf("%s%n", kEndBanner);
    *close_status = bl_log_close(table);
    return 0;
}

// Deletes the load's files as BL_DELETE_ONLY_DATAFILE and BL_DELETE_DATAFILE
// ask. *replaced tells that a deletion of the data file alone or of the
// control file ran.
Status delete_files(TableHandle* table, BulkLoadState* load, bool suppressed, bool* replaced) {
    if (table->dataset_options == nullptr) return 0;
    const bool pipe = (table_state(table)->flags & kTableBulkThroughPipe) != 0;
    const OptionEntry* only = dataset_engine_option(table, kDsBlDeleteOnlyDatafile);
    if (option_given(only) && option_is(only, "YES")) {
        if (pipe) return 0;
        *replaced = true;
        return host_file_delete(load->data_ref);
    }
    if (!option_yes(table, kDsBlDeleteDatafile)) return 0;
    if (!pipe && !option_is(only, "NO")) {
        Status s = host_file_delete(load->data_ref);
        if (s != 0) return s;
    }
    *replaced = true;
    Status s = host_file_delete(load->control_ref);
    if (s != 0) return s;
    if (!suppressed) return host_file_delete(load->log_ref);
    return 0;
}

Status write_alert(TableHandle* table, const BulkLoadState* load) {
    auto* command = static_cast<char*>(pool_alloc(table->pool, static_cast<size_t>(load->command_length) + 1, kPoolZeroFill));
    if (command == nullptr) return kStatusOutOfMemory;
    bl_masked_command(load, command);
    host_log_printf("*----------------------ALERT!----------------------------*");
    host_log_printf("\nNote that the load never happened because of BL_SUPPRESS_ACTUAL_LOAD=YES option.");
    host_log_printf("\nThe load must be performed manually using the sqlldr command below:");
    host_log_printf("\n%s\n", command);
    host_log_printf("\nCTL File location: %s", load->names->control.text);
    host_log_printf("\nDAT File location: %s", load->names->data.text);
    host_log_printf("\nSpecify BL_DELETE_FILES=NO if the DAT & CTL files are missing.");
    host_log_printf("*--------------------------------------------------------*");
    pool_free(table->pool, command, load->command_length + 1, 0);
    return 0;
}

}  // namespace

Status bulk_load_finish(TableHandle* table) {
    if (option_yes(table, kDsBlBulkloadApi)) return direct_path_finish(table);
    BulkLoadState* load = bulk_state(table);
    if (load == nullptr || load->data_file == nullptr) return 0;
    TableState* state = table_state(table);
    const bool pipe = (state->flags & kTableBulkThroughPipe) != 0;

    const Status closed = host_file_close(load->data_file);
    load->data_file = nullptr;
    if (pipe) mask_command_password(load);
    int32_t exit_code = pipe ? pipe_exit_code(closed) : 0;

    const bool suppressed = option_yes(table, kDsBlSuppressActualLoad);
    const bool parfile = user_given_text(dataset_engine_option(table, kDsBlParfile)) != nullptr;
    Status log_closed = 0;
    if (!suppressed) {
        if (!pipe && (state->flags & kTableBulkRowFailed) == 0) {
            Status s = run_loader(load, &exit_code);
            if (s != 0) {
                // The parameter file holds the password: it does not stay
                // behind a loader that could not run.
                if (parfile) host_file_delete(load->parfile_ref);
                return s;
            }
        }
        if (parfile) {
            Status s = host_file_delete(load->parfile_ref);
            if (s != 0) return s;
        }
        Status s = copy_log(table, load, exit_code, &log_closed);
        if (s != 0) return s;
    } else if (parfile) {
        Status s = host_file_delete(load->parfile_ref);
        if (s != 0) return s;
    }

    bool replaced = false;
    Status s = delete_files(table, load, suppressed, &replaced);
    if (s != 0) return s;
    if (suppressed) return write_alert(table, load);
    if (log_closed != 0 && !replaced) return log_closed;

    const OptionText& log = load->names->log;
    host_msg_set_inserts(1, log.text, log.length + 1);
    if (exit_code == 0) return kStatusLoaderRan;
    if (exit_code == kExitWarnings && !option_yes(table, kDsBlReturnWarningsAsErrors)) return kStatusLoaderWarnings;
    return kStatusLoaderFailed;
}
