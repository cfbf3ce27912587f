// The stubs of host_calls.h: each marks its vector in use and calls through it.
#include "common/host_calls.h"

namespace {

// R is named by the stub, while A is deduced from the arguments as the stub passes them. The
// parameter types of a stub that uses this template are therefore the service's signature:
// changing an int32_t there to int64_t also changes the type the service is called through, and
// the compiler cannot tell that the two no longer agree.
template <typename R, typename... A>
R call(int vector, int service, A... args) {
    // A service number has meaning only together with its vector, so the two constants must be
    // changed as a pair. With R void this returns a void expression, which C++ allows, so one
    // template serves both kinds of stub.
    return host_entry<R (*)(A...)>(vector, service)(args...);
}

}  // namespace

// Goes through kVecKernel, unlike host_event_init and host_event_post, which use kVecTasks.
Status host_event_term() { return call<Status>(kVecKernel, kSvcEventTerm); }
void host_yield() { call<void>(kVecKernel, kSvcYield); }

int32_t host_module_hook(void* a, void* b, void* c, void* d) {
    return call<int32_t>(kVecModules, kSvcModuleHook, a, b, c, d);
}
// The module comes back through the first argument. host_module_entry and host_module_unload take
// that pointer by value, so a caller has to keep it for as long as it needs either of them.
Status host_module_load(void** module, const char* name8, uint32_t flags, int32_t mode, int32_t reserved,
                        void* module_context) {
    return call<Status>(kVecModules, kSvcModuleLoad, module, name8, flags, mode, reserved, module_context);
}
Status host_module_entry(void* module, void** entry) {
    return call<Status>(kVecModules, kSvcModuleEntry, module, entry);
}
// The caller's copy of module is not cleared, since it is passed by value; drop it after a
// successful unload.
Status host_module_unload(void* module, int32_t flags) {
    return call<Status>(kVecModules, kSvcModuleUnload, module, flags);
}
// This is itself a call through kVecModules, so that vector must be usable before another one can
// be bound here.
Status host_vector_bind(uint32_t interface_id, const char* name8, int32_t mode) {
    return call<Status>(kVecModules, kSvcVectorBind, interface_id, name8, mode);
}
// module_value travels as a 64-bit integer, not as a pointer, so a caller that holds a pointer has
// to cast it.
Status host_interface_register(uint32_t interface_id, void* iface, uint64_t module_value, void* token) {
    return call<Status>(kVecModules, kSvcInterfaceRegister, interface_id, iface, module_value, token);
}
Status host_interface_release(uint32_t interface_id, void* a2, void* a3, void* a4) {
    return call<Status>(kVecModules, kSvcInterfaceRelease, interface_id, a2, a3, a4);
}
// Two results come back through pointers, the image record and the module.
// host_release_engine_image takes the module, so that is the one to keep for the release.
Status host_load_engine_image(void* reserved, const char* name8, int32_t mode, void** image_record, void** module) {
    return call<Status>(kVecModules, kSvcLoadEngineImage, reserved, name8, mode, image_record, module);
}
Status host_release_engine_image(void* module) { return call<Status>(kVecModules, kSvcReleaseEngineImage, module); }

Status host_pool_create(HostPool** pool, uint32_t initial, uint32_t increment, int32_t mode, void* memory_context) {
    return call<Status>(kVecMemory, kSvcPoolCreate, pool, initial, increment, mode, memory_context);
}
// Unlike host_pool_create, this returns the pool itself and no status, so the pointer is all a
// caller can test.
HostPool* host_pool_create_small(void* reserved, uint32_t size, int32_t mode) {
    return call<HostPool*>(kVecMemory, kSvcPoolCreateSmall, reserved, size, mode);
}
Status host_pool_destroy(HostPool* pool) { return call<Status>(kVecMemory, kSvcPoolDestroy, pool); }
// Takes the pointer by value: the caller's variable still holds the old address afterwards and has
// to be cleared there if it can be reached again.
Status host_mem_free(void* value) { return call<Status>(kVecMemory, kSvcMemFree, value); }

// The variadic stubs do not use call: their services take a va_list, so the function type is
// spelled out and the arguments are gathered here. A va_list carries neither a count nor types, so
// count must equal the number of values that follow; with count 2, two values must be there to
// read.
void host_msg_set_inserts(int32_t count, ...) {
    va_list values;
    va_start(values, count);
    host_entry<void (*)(int32_t, va_list)>(kVecMessages, kSvcMsgSetInserts)(count, values);
    // After the service has read from values, its state is indeterminate; it may only be ended,
    // not read again.
    va_end(values);
}
Status host_msg_issue(int32_t reserved, Status status) {
    return call<Status>(kVecMessages, kSvcMsgIssue, reserved, status);
}
int32_t host_msg_target_present() { return call<int32_t>(kVecMessages, kSvcMsgTargetPresent); }
void* host_msg_target_get() { return call<void*>(kVecMessages, kSvcMsgTargetGet); }
// Takes the target first, where host_msg_issue has a reserved integer; the status is second in
// both.
Status host_msg_issue_to(void* target, Status status) {
    return call<Status>(kVecMessages, kSvcMsgIssueTo, target, status);
}
Status host_msg_issue_catalog(uint32_t set, uint32_t number, int32_t count, ...) {
    va_list values;
    va_start(values, count);
    // The result is held in a local so that va_end runs before the return.
    Status s = host_entry<Status (*)(uint32_t, uint32_t, int32_t, va_list)>(kVecMessages, kSvcMsgIssueCatalog)(
        set, number, count, values);
    va_end(values);
    return s;
}
// No count is passed, unlike in host_msg_issue_catalog, so the values after number have to match
// in number and type what the message of that set and number expects.
int32_t host_msg_format(char* buffer, int32_t size, uint32_t set, uint32_t number, ...) {
    va_list values;
    va_start(values, number);
    int32_t n = host_entry<int32_t (*)(char*, int32_t, uint32_t, uint32_t, va_list)>(kVecMessages, kSvcMsgFormat)(
        buffer, size, set, number, values);
    va_end(values);
    return n;
}
// Hands back a pointer and a length and takes no buffer, whereas host_msg_text_get is given the
// caller's buffer and its size.
Status host_msg_text_ref(uint32_t set, uint32_t number, const char** text, int32_t* length) {
    return call<Status>(kVecMessages, kSvcMsgTextRef, set, number, text, length);
}
Status host_msg_text_get(uint32_t set, uint32_t number, char* buffer, int32_t size) {
    return call<Status>(kVecMessages, kSvcMsgTextGet, set, number, buffer, size);
}
int32_t host_rc_text(void* reserved, char* buffer, Status status, int32_t size, int32_t a5, int32_t a6) {
    return call<int32_t>(kVecMessages, kSvcRcText, reserved, buffer, status, size, a5, a6);
}
// If the service comes back, so does this stub; it adds no stop of its own.
void host_fatal_error(int32_t kind, Status status) { call<void>(kVecMessages, kSvcFatalError, kind, status); }

// The usual promotions apply to the values after format: a float arrives as double and a short as
// int, so the format has to name the promoted types.
void host_trace_printf(const char* format, ...) {
    va_list values;
    va_start(values, format);
    host_entry<void (*)(const char*, va_list)>(kVecTrace, kSvcTracePrintf)(format, values);
    va_end(values);
}
void host_log_printf(const char* format, ...) {
    va_list values;
    va_start(values, format);
    host_entry<void (*)(const char*, va_list)>(kVecTrace, kSvcLogPrintf)(format, values);
    va_end(values);
}
void host_log_flush() { call<void>(kVecTrace, kSvcLogFlush); }
// room is a signed 32-bit value, so a size_t such as a sizeof result is narrowed on the way in.
// The result is the service's own answer and is not compared with room here.
int32_t host_snprintf(char* destination, int32_t room, const char* format, ...) {
    va_list values;
    va_start(values, format);
    int32_t n = host_entry<int32_t (*)(char*, int32_t, const char*, va_list)>(kVecTrace, kSvcSnprintf)(
        destination, room, format, values);
    va_end(values);
    return n;
}
void host_timer_mark(HostTimerMark* mark) { call<void>(kVecTrace, kSvcTimerMark, mark); }
// The double return type must be given exactly: common calling conventions return floating-point
// values in a different register from integers, so a wrong R would read an unrelated value.
double host_timer_elapsed(const HostTimerMark* first, const HostTimerMark* second) {
    return call<double>(kVecTrace, kSvcTimerElapsed, first, second);
}

// Returns a plain int32_t rather than a Status, and the length of the value has its own output
// beside the buffer size.
int32_t host_getenv(const char* name, int32_t name_length, char* buffer, int32_t size, int32_t* length) {
    return call<int32_t>(kVecOptions, kSvcGetenv, name, name_length, buffer, size, length);
}
// size_in_length_out serves both directions, buffer size on entry and length on return, so it has
// to be set again before each call that reuses it.
Status host_option_get(const char* name, int32_t name_length, int32_t a3, int32_t a4, int32_t a5, void* buffer,
                       int32_t* size_in_length_out, uint32_t flags, void* context) {
    return call<Status>(kVecOptions, kSvcOptionGet, name, name_length, a3, a4, a5, buffer, size_in_length_out, flags,
                        context);
}
Status host_option_get_num(const char* name, int32_t name_length, int32_t a3, int32_t a4, int32_t a5, double* value,
                           int32_t a7, int32_t a8) {
    return call<Status>(kVecOptions, kSvcOptionGetNum, name, name_length, a3, a4, a5, value, a7, a8);
}
Status host_option_get_switch(const char* name, int32_t name_length, int32_t* value) {
    return call<Status>(kVecOptions, kSvcOptionGetSwitch, name, name_length, value);
}

Status host_event_init(void* cell, HostKernelEvent* storage) {
    return call<Status>(kVecTasks, kSvcEventInit, cell, storage);
}
// Takes the storage given to host_event_init as its second argument, not the cell.
Status host_event_post(HostKernelEvent* storage) { return call<Status>(kVecTasks, kSvcEventPost, storage); }
// events is an array of pointers to events, while wtgclr takes a single event pointer.
Status wtgwait(void* wait_list, int32_t count, int32_t flag, HostKernelEvent** events) {
    return call<Status>(kVecTasks, kSvcWait, wait_list, count, flag, events);
}
Status wtgclr(HostKernelEvent* event) { return call<Status>(kVecTasks, kSvcClear, event); }
Status host_lock_acquire(HostLock* lock, int32_t mode) { return call<Status>(kVecTasks, kSvcLockAcquire, lock, mode); }
// No mode is passed on release, although host_lock_acquire takes one.
Status host_lock_release(HostLock* lock) { return call<Status>(kVecTasks, kSvcLockRelease, lock); }
HostLockNode* host_lock_node_alloc() { return call<HostLockNode*>(kVecTasks, kSvcLockNodeAlloc); }
Status host_task_value_set(void* io_context, int32_t scope, const char* name, int32_t name_length, void* value) {
    return call<Status>(kVecTasks, kSvcTaskValueSet, io_context, scope, name, name_length, value);
}
// Scope, name and name_length are the parts shared with host_task_value_set, so both sides have to
// agree on them. There is no io_context here, and the pointer comes back without a status.
void* host_task_value_get(int32_t scope, const char* name, int32_t name_length) {
    return call<void*>(kVecTasks, kSvcTaskValueGet, scope, name, name_length);
}
Status host_attention_register(int32_t a1, int32_t a2, HostAttentionHandler handler) {
    return call<Status>(kVecTasks, kSvcAttentionRegister, a1, a2, handler);
}
// Identifies the registration by the two integers alone, whereas host_task_end_unregister needs
// the handler again.
Status host_attention_unregister(int32_t a1, int32_t a2) {
    return call<Status>(kVecTasks, kSvcAttentionUnregister, a1, a2);
}
Status host_task_end_register(HostTaskEndHandler handler) {
    return call<Status>(kVecTasks, kSvcTaskEndRegister, handler);
}
Status host_task_end_unregister(HostTaskEndHandler handler) {
    return call<Status>(kVecTasks, kSvcTaskEndUnregister, handler);
}
// A function pointer does not convert to void* by itself, so a caller passing one needs an
// explicit cast.
Status host_callback_forget(void* handler) { return call<Status>(kVecTasks, kSvcCallbackForget, handler); }

Status host_fileref_assign(char* reference8, void* io_context, const char* device8, const char* name,
                           int32_t name_length, int32_t reserved) {
    return call<Status>(kVecFiles, kSvcFilerefAssign, reference8, io_context, device8, name, name_length, reserved);
}
Status host_file_open(const char* reference8, const HostFileAttributes* attributes, HostFile** file) {
    return call<Status>(kVecFiles, kSvcFileOpen, reference8, attributes, file);
}
int32_t host_file_info(HostFile* file) { return call<int32_t>(kVecFiles, kSvcFileInfo, file); }
Status host_file_close(HostFile* file) { return call<Status>(kVecFiles, kSvcFileClose, file); }
Status host_file_delete(const char* reference8) { return call<Status>(kVecFiles, kSvcFileDelete, reference8); }
// The sign of negated_length is not touched here: the service sees exactly the value the caller
// passes, so any negation belongs to the caller.
Status host_os_command(const char* command, int32_t negated_length, int32_t* exit_code,
                       const HostCommandOptions* options) {
    return call<Status>(kVecFiles, kSvcOsCommand, command, negated_length, exit_code, options);
}
Status host_setting_get(uint32_t id, int32_t a2, int32_t* value, int32_t a4, int32_t a5) {
    return call<Status>(kVecFiles, kSvcSettingGet, id, a2, value, a4, a5);
}
Status host_setting_set(uint32_t id, uint32_t flags, int32_t value, int32_t a4) {
    return call<Status>(kVecFiles, kSvcSettingSet, id, flags, value, a4);
}
// Reports a Status and no count of bytes read, so a caller cannot learn of a partial read from a
// number.
Status host_stream_read(void* stream, void* buffer, int32_t bytes) {
    return call<Status>(kVecFiles, kSvcStreamRead, stream, buffer, bytes);
}

// length_in_out is overwritten with the result's length, so a loop over several texts must put the
// destination's room back before each call.
Status host_transcode(const void* text, int32_t length, int32_t source_encoding, void* destination,
                      int32_t* length_in_out, int32_t destination_encoding, void* auxiliary) {
    return call<Status>(kVecEncodings, kSvcTranscode, text, length, source_encoding, destination, length_in_out,
                        destination_encoding, auxiliary);
}
void host_upcase(char* text, int32_t length) { call<void>(kVecEncodings, kSvcUpcase, text, length); }
int32_t host_mbcs_compare_nocase(const char* a, int32_t la, const char* b, int32_t lb, int32_t extra) {
    return call<int32_t>(kVecEncodings, kSvcMbcsCompareNocase, a, la, b, lb, extra);
}
int32_t host_mbcs_equal_nocase(const char* a, int32_t la, const char* b, int32_t lb) {
    return call<int32_t>(kVecEncodings, kSvcMbcsEqualNocase, a, la, b, lb);
}
int32_t host_encoding_lookup(const char* name, int32_t mode) {
    return call<int32_t>(kVecEncodings, kSvcEncodingLookup, name, mode);
}

// The order is month, day, year: 15 March 2024 is passed as 3, 15, 2024. All three are int32_t, so
// the compiler does not notice a swap.
Status host_date_from_mdy(int32_t month, int32_t day, int32_t year, double* date) {
    return call<Status>(kVecDates, kSvcDateFromMdy, month, day, year, date);
}
Status host_datetime_from(double date, int32_t hour, int32_t minute, double second, double* datetime) {
    return call<Status>(kVecDates, kSvcDatetimeFrom, date, hour, minute, second, datetime);
}
// The prototype converts arguments before call deduces their types. For host_time_from(9, 30, 0,
// &t) the 0 becomes 0.0 first, so the service is called with a double for the seconds and not an
// int.
Status host_time_from(int32_t hour, int32_t minute, double second, double* time) {
    return call<Status>(kVecDates, kSvcTimeFrom, hour, minute, second, time);
}
double host_datepart(double datetime) { return call<double>(kVecDates, kSvcDatepart, datetime); }
Status host_format_lookup(void* io_context, const char* name, int32_t length, int32_t category, int32_t reserved,
                          void** handle) {
    return call<Status>(kVecDates, kSvcFormatLookup, io_context, name, length, category, reserved, handle);
}
// The buffer's size is not among the arguments; width is the nearest the service is told, so the
// caller must provide enough room.
Status host_format_apply(double value, int32_t width, int32_t digits, void* handle, char* buffer) {
    return call<Status>(kVecDates, kSvcFormatApply, value, width, digits, handle, buffer);
}
Status host_informat_date(const char* text, int32_t length, double* date) {
    return call<Status>(kVecDates, kSvcInformatDate, text, length, date);
}
Status host_format_parse(const char* text, int32_t length, char* name32, int32_t* width, int32_t* decimals) {
    return call<Status>(kVecDates, kSvcFormatParse, text, length, name32, width, decimals);
}
Status host_format_catalog(const char* name, int32_t length, int32_t category, HostFormatInfo* info) {
    return call<Status>(kVecDates, kSvcFormatCatalog, name, length, category, info);
}
// No size goes with field32 either, so the room it needs is a rule the caller has to keep.
Status host_num_to_text(double value, char* field32, uint32_t flags) {
    return call<Status>(kVecDates, kSvcNumToText, value, field32, flags);
}
double host_num_convert(const void* host_number) { return call<double>(kVecDates, kSvcNumConvert, host_number); }
Status host_text_to_int(const char* text, int32_t length, int32_t flag, int32_t* value) {
    return call<Status>(kVecDates, kSvcTextToInt, text, length, flag, value);
}

// There is no second buffer, so field is both the input and the place for the result. It has to be
// writable, and a caller that still needs the encoded form must copy it first.
Status host_password_decode(char* field, int32_t field_size, int32_t max_length) {
    return call<Status>(kVecSecrets, kSvcPasswordDecode, field, field_size, max_length);
}
