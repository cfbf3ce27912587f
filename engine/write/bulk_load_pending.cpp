// The SQL*Loader bulk load is not part of this build. Its entry points
// answer "unknown request", so that SQLLDR=YES fails visibly instead of
// writing nothing; a direct-path load (BL_BULKLOAD_API=YES) is handed to
// its own steps.
#include "engine/write/bulk_load.h"

#include "common/host_calls.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"
#include "engine/write/direct_path_load.h"

namespace {

Status not_available(const char* step) {
    host_log_printf("ORACLE: %s is not available in this build", step);
    return kStatusUnknownRequest;
}

bool direct_path_asked(const TableHandle* table) {
    return option_is(engine_option(table->dataset_options, kDsBlBulkloadApi), "YES");
}

}  // namespace

Status bl_setup(TableHandle* table) {
    if (direct_path_asked(table)) return direct_path_setup(table);
    return not_available("bl_setup");
}

Status bl_write_row(TableHandle* table, const void* row) {
    if ((table_state(table)->flags & kTableDirectPath) != 0) return direct_path_write_row(table, row);
    return not_available("bl_write_row");
}

Status bulk_load_finish(TableHandle* table) {
    if (direct_path_asked(table)) return direct_path_finish(table);
    return not_available("bulk_load_finish");
}
