// The bulk loaders are not part of this build. Their entry points answer
// "unknown request", so that SQLLDR=YES fails visibly instead of writing
// nothing; no TableState flag of a bulk load is ever set without them.
#include "engine/write/bulk_load.h"

#include "common/host_calls.h"

namespace {

Status not_available(const char* step) {
    host_log_printf("ORACLE: %s is not available in this build", step);
    return kStatusUnknownRequest;
}

}  // namespace

Status bl_setup(TableHandle*) { return not_available("bl_setup"); }

Status bl_write_row(TableHandle*, const void*) { return not_available("bl_write_row"); }

Status bulk_load_finish(TableHandle*) { return not_available("bulk_load_finish"); }
