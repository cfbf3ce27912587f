// The client-call module's two vectors: the CliInterface that the host binds
// as vector 326, and the CliOps table it writes into the engine's globals.
#include "client/cli_error.h"
#include "client/cli_operations.h"
#include "client/cli_register.h"
#include "client/cli_records.h"
#include "common/host_calls.h"

namespace {

// Holds the CliOps entries that the layer has no direct operation for: they
// answer "invalid handle".
int32_t cli_op_not_built() { return -1; }

Status cli_iface_release(void*, void* a2, void* a3, void* a4) {
    return host_interface_release(kCliInterfaceId, a2, a3, a4);
}

void cli_hook_noop() {}
void cli_ops_empty() {}

template <typename Fn>
void* op(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// Writes the direct operations into the engine's table: never the
// interruptible or guarded wrappers, and never index 26.
Status cli_ops_init(CliOps* table) {
    for (int i = 0; i < kCliOpsCount; ++i) {
        if (i == kCliOpUnwritten) continue;  // whatever the engine held there stays
        table->ops[i] = op(&cli_op_not_built);
    }
    table->ops[kCliOpEnvCreate] = op(&cli_env_create);
    table->ops[kCliOpConnect] = op(&cli_connect);
    table->ops[kCliOpDisconnect] = op(&cli_disconnect);
    table->ops[kCliOpStmtAlloc] = op(&cli_stmt_alloc);
    table->ops[kCliOpStmtFree] = op(&cli_stmt_free);
    table->ops[kCliOpPrepare] = op(&cli_prepare);
    table->ops[kCliOpDescribeQuery] = op(&cli_describe_query);
    table->ops[kCliOpExecute] = op(&cli_execute);
    table->ops[kCliOpArrayExecute] = op(&cli_array_execute);
    table->ops[kCliOpExecImmediate] = op(&cli_exec_immediate);
    table->ops[kCliOpParamCount] = op(&cli_param_count);
    table->ops[kCliOpDescribeColumn] = op(&cli_describe_column);
    table->ops[kCliOpDescribeColumns] = op(&cli_describe_columns);
    table->ops[kCliOpDefineColumn] = op(&cli_define_column);
    table->ops[kCliOpDefineColumns] = op(&cli_define_columns);
    table->ops[kCliOpBindColumn] = op(&cli_bind_column);
    table->ops[kCliOpBindColumns] = op(&cli_bind_columns);
    table->ops[kCliOpFetch] = op(&cli_fetch);
    table->ops[kCliOpCommit] = op(&cli_commit);
    table->ops[kCliOpRollback] = op(&cli_rollback);
    table->ops[kCliOpTransStart] = op(&cli_trans_start);
    table->ops[kCliOpCaptureError] = op(&cli_capture_error);
    table->ops[kCliOpEmpty] = op(&cli_ops_empty);
    table->ops[kCliOpDatetimeParts] = op(&cli_datetime_parts);
    table->ops[kCliOpFreeDescriptors] = op(&cli_free_descriptors);
    table->ops[kCliOpIntervalParts] = op(&cli_interval_parts);
    table->ops[kCliOpBreak] = op(&cli_break);
    return 0;
}

CliInterface g_interface = {
    {0, 0, 0},
    {
        nullptr,                  // 0: none
        op(&cli_iface_release),   // 1
        op(&cli_stmt_free),       // 2
        op(&cli_commit),          // 3
        op(&cli_rollback),        // 4
        op(&cli_prepare),         // 5
        op(&cli_syntax_check),    // 6
        op(&cli_execute_interruptible), // 7
        op(&cli_describe_query),  // 8
        op(&cli_stmt_alloc),      // 9
        op(&cli_describe_column), // 10
        op(&cli_describe_columns), // 11
        op(&cli_fetch),           // 12
        op(&cli_array_execute),   // 13
        op(&cli_exec_immediate_interruptible), // 14
        op(&cli_connect_guarded), // 15
        op(&cli_disconnect),      // 16
        op(&cli_define_columns),  // 17
        op(&cli_bind_columns),    // 18
        op(&cli_param_count),     // 19
        op(&cli_env_create),      // 20
        op(&cli_hook_noop),       // 21
        op(&cli_ops_init),        // 22
        op(&cli_trans_start),     // 23
        op(&cli_free_descriptors), // 24
        op(&cli_datetime_parts),  // 25
        op(&cli_interval_parts),  // 26
        op(&cli_interval_from_text), // 27
        op(&cli_dirpath_prepare), // 28
        op(&cli_dirpath_load),    // 29
        op(&cli_dirpath_finish),  // 30
    },
};

}  // namespace

// Run by the host when the module is loaded: registers the interface and
// nothing else; no OCI call is made until the engine asks.
Status cli_register(void*, void*, void*, void* token) {
    return host_interface_register(kCliInterfaceId, &g_interface, module_host_value(), token);
}
