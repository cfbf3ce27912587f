// Connecting, disconnecting and describing a library through ZELGATE's
// services and the engine's call-backs.
#include "platform/gate/driver/suite_connect.h"

#include <cstring>

#include "engine/core/connection_records.h"
#include "engine/core/gate_services.h"

namespace {

using InitRequestFn = Status (*)(EngineHandle engine, HostPool* pool, DbmsErrorBlock* block);
using ConnectFn = Status (*)(ConnectRequest* request);
using LibraryInfoFn = Status (*)(EngineHandle engine, GateRequest* request, MemberInfoList** list);
using TableInfoFn = Status (*)(GateRequest* request, MemberInfoList** list);
using TableInfoReleaseFn = Status (*)(GateRequest* request, MemberInfoList* list);
using EngineFreeFn = Status (*)(EngineHandle engine, void* block);
using MsgIssueFn = Status (*)(int32_t reserved, Status status);

// A null pointer or a length of zero or less gives an empty string. Otherwise the length alone
// decides how much is copied, so the text needs no terminator.
std::string text_of(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return "";
    return std::string(text, static_cast<size_t>(length));
}

// Copies everything into strings of its own, which is what lets the callers release the engine's
// list straight afterwards. Earlier contents of information are discarded.
void read_list(const MemberInfoList* list, SuiteInformation* information) {
    *information = SuiteInformation{};
    information->heading = text_of(list->heading, list->heading_length);
    // Bounded by the list's own count and by kMemberInfoItems, so a count that is too large cannot
    // lead past the items.
    for (int32_t i = 0; i < list->item_count && i < kMemberInfoItems; ++i) {
        const MemberInfoItem& item = list->items[i];
        information->items.push_back({text_of(item.label, item.label_length), text_of(item.value, item.value_length)});
    }
}

void issue_note(Host* host, Status status) {
    HostKernel* kernel = host_kernel(host);
    // The message vector is marked as in use before a service is called through it.
    kernel->vector_in_use[kVecMessages] = 1;
    reinterpret_cast<MsgIssueFn>(kernel->vectors[kVecMessages][kSvcMsgIssue])(0, status);
}

}  // namespace

Status suite_library_connect(SuiteLibrary* library) {
    EngineHandle engine = library->engine->engine;
    ConnectRequest* request = library->request;
    // The message pointer shows whether the error block was set up before. A second connect of the
    // same library therefore keeps its existing block.
    if (request->error.message == nullptr) {
        Status s = engine_slot_fn<InitRequestFn>(engine, kSlotGateInitConnectRequest)(engine, library->pool,
                                                                                      &request->error);
        if (s != 0) return s;
    }
    // Cleared so that a note left by an earlier connect is not issued again for this one.
    request->status_field = 0;
    Status s = engine_slot_fn<ConnectFn>(engine, kSlotGateConnect)(request);
    // A logon can succeed and still leave a status worth telling, for example a password about to
    // expire. It goes to the log as a note and the connect still returns 0. After a failure no
    // note is issued, and the caller gets the status.
    if (s == 0 && request->status_field != 0) issue_note(library->engine->host, static_cast<Status>(request->status_field));
    return s;
}

Status suite_library_disconnect(SuiteLibrary* library) {
    EngineHandle engine = library->engine->engine;
    return engine_slot_fn<ConnectFn>(engine, kSlotGateDisconnect)(library->request);
}

Status suite_library_open(SuiteEngine* engine, const std::string& name, const std::string& options_text,
                          SuiteLibrary* library) {
    // If the options are refused, no connection is tried. The records made so far stay with the
    // caller, who frees them with suite_library_free in either case.
    Status s = suite_library_assign(engine, name, options_text, library);
    if (s == 0) s = suite_library_connect(library);
    return s;
}

Status suite_library_information(SuiteLibrary* library, SuiteInformation* information) {
    EngineHandle engine = library->engine->engine;
    // The request names no table, only the library's record.
    GateRequest request{nullptr, library->record};
    MemberInfoList* list = nullptr;
    Status s = engine_slot_fn<LibraryInfoFn>(engine, kSlotOrgtlin)(engine, &request, &list);
    if (s != 0) return s;
    // The copy has to come before the free, which ends the list. The status of the free becomes
    // the result, so information can be filled even when a failure is returned.
    read_list(list, information);
    return engine_slot_fn<EngineFreeFn>(engine, kSlotEngineFree)(engine, list);
}

Status suite_table_information(SuiteLibrary* library, const std::string& table_name, SuiteInformation* information) {
    EngineHandle engine = library->engine->engine;
    // A local copy supplies the writable text pointer that OptionText is given here. It must live
    // until yoeinfr has returned, because the handle only points into it.
    std::string name = table_name;
    TableHandle table{};
    table.request = library->request;
    table.pool = library->pool;
    // The second number is the room, one more than the length for the string's terminator: a name
    // of 4 characters gives 4 and 5. The pool is null because the text belongs to the local
    // string.
    table.name_given = OptionText{static_cast<int32_t>(name.size()), static_cast<int32_t>(name.size()) + 1,
                                  name.data(), nullptr};
    // Both names share the same text, which works because they are used only during this call.
    table.name_dbms = table.name_given;
    GateRequest request{&table, library->record};
    MemberInfoList* list = nullptr;
    Status s = engine_slot_fn<TableInfoFn>(engine, kSlotYoeinfs)(&request, &list);
    if (s != 0) return s;
    read_list(list, information);
    // The release gets the same request as the call that made the list, so the table handle and
    // its name must still be valid here.
    return engine_slot_fn<TableInfoReleaseFn>(engine, kSlotYoeinfr)(&request, list);
}
