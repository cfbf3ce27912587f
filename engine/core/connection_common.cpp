/*
 * Reads option values in place, finds a connection's cell through the engine's slot table, and
 * disposes of connection records. A caller measures a record with connection_record_bytes and
 * passes that size to connection_record_discard, which wipes first and then frees through
 * free_record. A missing option, a missing table or a negative connection number yields null or 0,
 * not an error status.
 */
#include "engine/core/connection_common.h"

#include "common/trace.h"
#include "engine/core/connection_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"

namespace {
constexpr uint32_t kFreeRecordFlags = 4;
}

const OptionText* option_dbms_text(const OptionEntry* entry) {
    if (entry == nullptr || entry->has_value == 0 || entry->value == nullptr) return nullptr;
    return &entry->value->dbms;
}

int32_t option_dbms_length(const OptionEntry* entry) {
    const OptionText* t = option_dbms_text(entry);
    return t != nullptr && t->text != nullptr && t->length > 0 ? t->length : 0;
}

ConnectionRecord** connection_cell(EngineHandle engine, int32_t number) {
    auto* table = static_cast<ConnectionRecord***>(engine_slot(engine, kSlotConnectionSlotTable));
    if (table == nullptr || number < 0) return nullptr;
    return table[number];
}

size_t connection_record_bytes(const ConnectionRecord* record) {
    size_t bytes = sizeof(ConnectionRecord);
    // Adds each copy's room, not its text length, so the wipe covers the unused tail as well.
    for (const OptionText& t : record->texts) bytes += t.size > 0 ? static_cast<size_t>(t.size) : 0;
    return bytes;
}

void connection_record_discard(EngineHandle engine, ConnectionRecord* record, size_t bytes) {
    if (record == nullptr) return;
    wipe_secret(record, bytes);
    free_record(engine_pool(engine), record, -1, kFreeRecordFlags);
}

Status free_record(HostPool* pool, void* record, int64_t size, uint32_t flags) {
    pool_free(pool, record, size, flags);
    return 0;
}
