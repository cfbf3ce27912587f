// SQL through the client-call interface that the engine bound (vector 326
// of the host kernel), on the connection of a connected library.
#include "platform/gate/driver/suite_sql.h"

#include "engine/core/connection_records.h"

namespace {

constexpr int32_t kNoRowTouched = -1403;

template <typename Fn>
Fn cli_slot(Host* host, int slot) {
    HostKernel* kernel = host_kernel(host);
    kernel->vector_in_use[kVecCliInterface] = 1;
    return reinterpret_cast<Fn>(kernel->vectors[kVecCliInterface][slot]);
}

}  // namespace

int32_t suite_library_run_sql(SuiteLibrary* library, const std::string& sql, std::string* message) {
    ConnectionRecord* record = library->request != nullptr ? library->request->connection : nullptr;
    if (record == nullptr) return kStatusUnknownRequest;
    Host* host = library->engine->host;
    char text[kCliMessageBytes] = {};
    int32_t length = 0;
    CliStatement statement{};
    statement.error.message = text;
    statement.error.message_length = &length;
    CliConnection* client = &record->client;
    CliCallContext context{library->engine->engine, &record->lock};
    int32_t r = cli_slot<CliStmtAllocFn>(host, kCliSlotStmtAlloc)(client, &statement);
    if (r == 0)
        r = cli_slot<CliExecImmediateSlotFn>(host, kCliSlotExecImmediateInterruptible)(client, &statement, sql.c_str(),
                                                                                       &context);
    // An UPDATE or DELETE that touched no row ran all the same.
    if (r == kNoRowTouched) r = 0;
    if (r == 0) r = cli_slot<CliCommitFn>(host, kCliSlotCommit)(client, &statement);
    if (r != 0 && message != nullptr) message->assign(text, static_cast<size_t>(length > 0 ? length : 0));
    cli_slot<CliStmtFreeFn>(host, kCliSlotStmtFree)(client, &statement);
    return r;
}
