/*
 * Both row-count services answer through one helper, which writes kGateRowCountUnknown where a
 * count pointer is given and returns 0 either way.
 */
#include "platform/gate/module/gate_row_counts.h"

namespace {

Status answer_unknown(void* value1) {
    if (value1 != nullptr) *static_cast<int64_t*>(value1) = kGateRowCountUnknown;
    return 0;
}

}  // namespace

Status gate_table_row_count(TableHandle*, void* value1, void*, EngineHandle) { return answer_unknown(value1); }

Status gate_query_row_count(TableHandle*, void* value1, void*, SqlTextBuffer*) { return answer_unknown(value1); }
