// The direct-path load is not part of this build: its steps answer
// "unknown request", so that BL_BULKLOAD_API=YES fails visibly.
#include "engine/write/direct_path_load.h"

#include "common/host_calls.h"

namespace {

Status not_available(const char* step) {
    host_log_printf("ORACLE: %s is not available in this build", step);
    return kStatusUnknownRequest;
}

}  // namespace

Status direct_path_setup(TableHandle*) { return not_available("direct_path_setup"); }

Status direct_path_write_row(TableHandle*, const void*) { return not_available("direct_path_write_row"); }

Status direct_path_finish(TableHandle*) { return not_available("direct_path_finish"); }

int32_t direct_path_load_rows(TableHandle*, EngineStatement*, uint32_t, int32_t) {
    return not_available("direct_path_load_rows");
}
