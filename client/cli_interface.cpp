// The client-call module's two vectors: the CliInterface that the host binds
// as vector 326, and the CliOps table it writes into the engine's globals.
#include "client/cli_error.h"
#include "client/cli_operations.h"
#include "client/cli_register.h"
#include "client/cli_records.h"
#include "common/host_calls.h"

namespace {

// Hold the slots and entries whose operation is not built: they answer
// "invalid handle". The interface's interruptible slots (7, 14) and the
// direct entries beside them (7, 9) must never be one routine, so each
// vector has its own placeholder.
int32_t cli_not_built() { return -1; }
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
    table->ops[kCliOpCommit] = op(&cli_commit);
    table->ops[kCliOpRollback] = op(&cli_rollback);
    table->ops[kCliOpTransStart] = op(&cli_trans_start);
    table->ops[kCliOpCaptureError] = op(&cli_capture_error);
    table->ops[kCliOpEmpty] = op(&cli_ops_empty);
    return 0;
}

CliInterface g_interface = {
    {0, 0, 0},
    {
        nullptr,                  // 0: none
        op(&cli_iface_release),   // 1
        op(&cli_not_built),       // 2 cli_stmt_free
        op(&cli_commit),          // 3
        op(&cli_rollback),        // 4
        op(&cli_not_built),       // 5 cli_prepare
        op(&cli_not_built),       // 6 cli_syntax_check
        op(&cli_not_built),       // 7 cli_execute_interruptible
        op(&cli_not_built),       // 8 cli_describe_query
        op(&cli_not_built),       // 9 cli_stmt_alloc
        op(&cli_not_built),       // 10 cli_describe_column
        op(&cli_not_built),       // 11 cli_describe_columns
        op(&cli_not_built),       // 12 cli_fetch
        op(&cli_not_built),       // 13 cli_array_execute
        op(&cli_not_built),       // 14 cli_exec_immediate_interruptible
        op(&cli_connect_guarded), // 15
        op(&cli_disconnect),      // 16
        op(&cli_not_built),       // 17 cli_define_columns
        op(&cli_not_built),       // 18 cli_bind_columns
        op(&cli_not_built),       // 19 cli_param_count
        op(&cli_env_create),      // 20
        op(&cli_hook_noop),       // 21
        op(&cli_ops_init),        // 22
        op(&cli_trans_start),     // 23
        op(&cli_not_built),       // 24 cli_free_descriptors
        op(&cli_not_built),       // 25 cli_datetime_parts
        op(&cli_not_built),       // 26 cli_interval_parts
        op(&cli_not_built),       // 27 cli_interval_from_text
        op(&cli_not_built),       // 28 cli_dirpath_prepare
        op(&cli_not_built),       // 29 cli_dirpath_load
        op(&cli_not_built),       // 30 cli_dirpath_finish
    },
};

}  // namespace

// Run by the host when the module is loaded: registers the interface and
// nothing else; no OCI call is made until the engine asks.
Status cli_register(void*, void*, void*, void* token) {
    return host_interface_register(kCliInterfaceId, &g_interface, module_host_value(), token);
}
