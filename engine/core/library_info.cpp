// The information lines the suite shows for a library (orgtlin) and for one
// table of it (yoeinfs, released by yoeinfr): the schema or user name and
// the Oracle client and server versions.
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_callbacks.h"
#include "engine/core/connection_common.h"
#include "engine/core/engine_globals.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"

namespace {

constexpr uint32_t kMsgSetEngine = 75;
constexpr uint32_t kMsgSchemaLabel = 86;
constexpr uint32_t kMsgLibraryHeading = 87;
constexpr size_t kLibraryListExtra = 4224;
constexpr size_t kTableListExtra = 4255;
constexpr uint32_t kListAllocFlags = 6;
constexpr uint32_t kListFreeFlags = 4;
constexpr int32_t kTableHeadingBytes = 1024;
constexpr char kClientLabel[] = "Client version: ";
constexpr char kServerLabel[] = "Server version: ";

// Fills the string area behind the heading; each text takes what room is
// left, and a text that gets none leaves its field unset.
struct ListWriter {
    // The item pointers filled in here lead into the list's own block, so freeing that block
    // releases the texts as well.
    MemberInfoList* list;
    char* area;
    int32_t used = 0;

    // Copies the text, so the caller's buffer may go away afterwards. The field and its length are
    // set together and only when something was copied.
    void put(const char* text, int32_t length, const char** field, int32_t* field_length) {
        // The heading does not count against this room, because the area begins after it and the
        // allocation adds the heading's length on top of its fixed extra.
        int32_t room = kMemberInfoStringArea - used;
        if (room <= 0) return;
        int32_t copied = copy_padded(text, length, area + used, room);
        if (copied <= 0) return;
        *field = area + used;
        *field_length = copied;
        used += copied;
    }
    void add(const char* label, int32_t label_length, const char* value, int32_t value_length) {
        // The item is counted before its texts are placed, so it stays in the list even when the
        // area is full. There is no bound check here; fill_items adds at most three.
        MemberInfoItem& item = list->items[list->item_count++];
        put(label, label_length, &item.label, &item.label_length);
        put(value, value_length, &item.value, &item.value_length);
    }
};

// The name shown: SCHEMA as given, else USER as given.
void library_name(const OptionSet* options, const char** text, int32_t* length) {
    *text = "";
    *length = 0;
    // Order is precedence. A SCHEMA that is given but has an empty text does not stop the search,
    // so USER is tried next. The result points at the option's own text and is not a copy.
    for (int index : {kLibSchema, kLibUser}) {
        const OptionEntry* e = engine_option(options, index);
        if (!option_given(e) || e->value == nullptr || e->value->given.text == nullptr) continue;
        if (e->value->given.length <= 0) continue;
        *text = e->value->given.text;
        *length = e->value->given.length;
        return;
    }
}

// Lays out the list: heading behind the fixed part, the string area after it.
MemberInfoList* start_list(void* block, const char* heading, int32_t heading_length, ListWriter* writer) {
    auto* list = static_cast<MemberInfoList*>(block);
    char* text = reinterpret_cast<char*>(list + 1);
    if (heading_length > 0) std::memcpy(text, heading, static_cast<size_t>(heading_length));
    list->heading = text;
    list->heading_length = heading_length;
    list->item_count = 0;
    writer->list = list;
    // The area starts right at the heading's end, with no NUL between them, so readers must rely
    // on heading_length. With a 20-byte heading the strings begin 20 bytes past the fixed part.
    writer->area = text + heading_length;
    return list;
}

// The items after the heading; the version items need a connection.
Status fill_items(ListWriter* writer, const OptionSet* options, const ConnectRequest* request, const char* label,
                  int32_t label_length) {
    const char* name = nullptr;
    int32_t name_length = 0;
    library_name(options, &name, &name_length);
    // With neither SCHEMA nor USER the list has no name item, and the client version becomes the
    // first one.
    if (name_length > 0) writer->add(label, label_length, name, name_length);
    const ConnectionRecord* record = request != nullptr ? request->connection : nullptr;
    if (record != nullptr) {
        char client[kVersionTextBytes];
        char server[kVersionTextBytes];
        Status s = version_texts_to_session(&record->client, client, server);
        // Leaves a partly filled list behind; both callers free the block on a non-zero status.
        if (s != 0) return s;
        // sizeof counts the closing NUL, so 1 is taken off: the client label is 17 bytes as an
        // array and 16 as text.
        writer->add(kClientLabel, sizeof kClientLabel - 1, client, static_cast<int32_t>(std::strlen(client)));
        writer->add(kServerLabel, sizeof kServerLabel - 1, server, static_cast<int32_t>(std::strlen(server)));
    }
    // Must follow the last add, so that both counts agree: 3 with a name and a connection, 0 with
    // neither.
    writer->list->item_count_again = writer->list->item_count;
    return 0;
}

// A library decides the answer alone: when it has no options the result is null, even if the
// request also names a table. The null is acceptable to fill_items, as engine_option checks for
// it.
const OptionSet* request_options(const GateRequest* request) {
    if (request->library != nullptr) return request->library->options;
    if (request->table != nullptr && request->table->request != nullptr) return request->table->request->options;
    return nullptr;
}

// Unlike request_options, this goes on to the table when the library has no connect request. Null
// means that no version items are shown.
const ConnectRequest* request_connection(const GateRequest* request) {
    if (request->library != nullptr && request->library->request != nullptr) return request->library->request;
    if (request->table != nullptr) return request->table->request;
    return nullptr;
}

}  // namespace

// Both message texts are fetched before the block is allocated, so a failure there has nothing to
// free. The caller's pointer is cleared first and set only once the list is complete.
Status orgtlin(EngineHandle engine, GateRequest* request, MemberInfoList** list) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orgtlin()");
    *list = nullptr;
    const char* heading = nullptr;
    int32_t heading_length = 0;
    const char* label = nullptr;
    int32_t label_length = 0;
    Status s = host_msg_text_ref(kMsgSetEngine, kMsgLibraryHeading, &heading, &heading_length);
    if (s != 0) return s;
    s = host_msg_text_ref(kMsgSetEngine, kMsgSchemaLabel, &label, &label_length);
    if (s != 0) return s;

    HostPool* pool = engine_pool(engine);
    void* block = pool_alloc(pool, static_cast<size_t>(heading_length) + kLibraryListExtra, kListAllocFlags);
    if (block == nullptr) return kStatusOutOfMemory;
    ListWriter writer{};
    MemberInfoList* made = start_list(block, heading, heading_length, &writer);
    s = fill_items(&writer, request_options(request), request_connection(request), label, label_length);
    if (s != 0) {
        free_record(pool, made, -1, kListFreeFlags);
        return s;
    }
    *list = made;
    return 0;
}

// Needs an open table, since the heading uses its name and the list comes from its pool. The
// caller gives the list back through yoeinfr with a request for the same table.
Status yoeinfs(GateRequest* request, MemberInfoList** list) {
    if (trace_entry_on()) host_trace_printf("ORACLE: yoeinfs()");
    *list = nullptr;
    if (request == nullptr || request->table == nullptr) return kStatusNoRequest;
    TableHandle* table = request->table;
    char heading[kTableHeadingBytes];
    const OptionText& name = table->name_given;
    int32_t heading_length = host_snprintf(heading, kTableHeadingBytes, "%*s MEMBER INFO",
                                           name.text != nullptr ? name.length : 0, name.text != nullptr ? name.text : "");
    if (heading_length < 0) heading_length = 0;
    // The reported length may exceed what fits in the buffer, and start_list copies that many
    // bytes, so 1030 is cut to 1023. A negative result became 0 above, which gives an empty
    // heading.
    if (heading_length >= kTableHeadingBytes) heading_length = kTableHeadingBytes - 1;
    const char* label = nullptr;
    int32_t label_length = 0;
    Status s = host_msg_text_ref(kMsgSetEngine, kMsgSchemaLabel, &label, &label_length);
    if (s != 0) return s;

    void* block = pool_alloc(table->pool, static_cast<size_t>(heading_length) + kTableListExtra, kListAllocFlags);
    if (block == nullptr) return kStatusOutOfMemory;
    ListWriter writer{};
    MemberInfoList* made = start_list(block, heading, heading_length, &writer);
    s = fill_items(&writer, request_options(request), request_connection(request), label, label_length);
    if (s != 0) {
        free_record(table->pool, made, -1, kListFreeFlags);
        return s;
    }
    *list = made;
    return 0;
}

Status yoeinfr(GateRequest* request, MemberInfoList* list) {
    if (trace_entry_on()) host_trace_printf("ORACLE: yoeinfr()");
    if (request == nullptr || request->table == nullptr) return kStatusNoRequest;
    // The pool must be the one yoeinfs allocated from. A null list is accepted and still returns
    // 0.
    if (list != nullptr) free_record(request->table->pool, list, -1, kListFreeFlags);
    return 0;
}
