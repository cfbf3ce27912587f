// Call stubs for the host kernel's services. Each stub sets the in-use byte
// of its vector and calls entry S of vector V with its arguments unchanged;
// variadic services receive a va_list.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/host_kernel.h"

// Module state, kept from mcn_main on.
HostKernel* module_host_kernel();
// Like the other two accessors, this is only meaningful once mcn_main has run, because the module
// state is kept from that point on.
uint64_t module_host_value();
PlatformServices* module_platform();

// Typed entry S of vector V, with the in-use byte set.
template <typename Fn>
inline Fn host_entry(int vector, int service) {
    // The kernel pointer is fetched on every call and used without a null test, so no stub may run
    // before mcn_main has stored it.
    HostKernel* kernel = module_host_kernel();
    // Nothing here sets the byte back to 0, so it stays 1 after the call returns. The index is not
    // checked: valid vectors are 0 to 326.
    kernel->vector_in_use[vector] = 1;
    // The table holds untyped pointers, so Fn must match the service's exact signature; a mismatch
    // still compiles. For example, vector 0 with service 151 reads vectors[0][151], the entry
    // behind host_event_term. An empty entry comes back as null, untested.
    return reinterpret_cast<Fn>(kernel->vectors[vector][service]);
}

// Kernel.
Status host_event_term();
void host_yield();

// Modules, interfaces and engine images.
int32_t host_module_hook(void* a, void* b, void* c, void* d);
Status host_module_load(void** module, const char* name8, uint32_t flags, int32_t mode, int32_t reserved,
                        void* module_context);
Status host_module_entry(void* module, void** entry);
Status host_module_unload(void* module, int32_t flags);
// The low 16 bits of interface_id give the vector number: 0xB0146 & 0xFFFF is 0x146, or 326, the
// vector host_cli reads. Bind it before the first host_cli call.
Status host_vector_bind(uint32_t interface_id, const char* name8, int32_t mode);
Status host_interface_register(uint32_t interface_id, void* iface, uint64_t module_value, void* token);
Status host_interface_release(uint32_t interface_id, void* a2, void* a3, void* a4);
// The image record is shared by all callers that load the same engine name and is reference
// counted, so pair each successful load with one host_release_engine_image. The engine ends at the
// last release, after which the record's handles must not be used.
Status host_load_engine_image(void* reserved, const char* name8, int32_t mode, void** image_record, void** module);
Status host_release_engine_image(void* module);

// Memory.
Status host_pool_create(HostPool** pool, uint32_t initial, uint32_t increment, int32_t mode, void* memory_context);
HostPool* host_pool_create_small(void* reserved, uint32_t size, int32_t mode);
Status host_pool_destroy(HostPool* pool);
// Takes no pool, so it is not the counterpart of pool_alloc; those blocks go back through
// pool_free with their own pool.
Status host_mem_free(void* value);

// Messages. Insert lengths count the terminating NUL.
void host_msg_set_inserts(int32_t count, ...);
// Only the status is passed, so inserts have to be set beforehand with host_msg_set_inserts. The
// status carries the message: in 0x80066008 the low 11 bits give number 8 and the bits above them,
// without the top bit, give set 204.
Status host_msg_issue(int32_t reserved, Status status);
int32_t host_msg_target_present();
void* host_msg_target_get();
Status host_msg_issue_to(void* target, Status status);
Status host_msg_issue_catalog(uint32_t set, uint32_t number, int32_t count, ...);
int32_t host_msg_format(char* buffer, int32_t size, uint32_t set, uint32_t number, ...);
Status host_msg_text_ref(uint32_t set, uint32_t number, const char** text, int32_t* length);
Status host_msg_text_get(uint32_t set, uint32_t number, char* buffer, int32_t size);
int32_t host_rc_text(void* reserved, char* buffer, Status status, int32_t size, int32_t a5, int32_t a6);
void host_fatal_error(int32_t kind, Status status);

// Trace, log and formatted writes (the host's own directives).
void host_trace_printf(const char* format, ...);
void host_log_printf(const char* format, ...);
void host_log_flush();
int32_t host_snprintf(char* destination, int32_t room, const char* format, ...);
void host_timer_mark(HostTimerMark* mark);
double host_timer_elapsed(const HostTimerMark* first, const HostTimerMark* second);

// Environment variables and system options.
// host_getenv: 1 when the variable is set (also when empty), else 0.
int32_t host_getenv(const char* name, int32_t name_length, char* buffer, int32_t size, int32_t* length);
// size_in_length_out carries the buffer size in and the length out, so set it again before reusing
// the variable for another call.
Status host_option_get(const char* name, int32_t name_length, int32_t a3, int32_t a4, int32_t a5, void* buffer,
                       int32_t* size_in_length_out, uint32_t flags, void* context);
Status host_option_get_num(const char* name, int32_t name_length, int32_t a3, int32_t a4, int32_t a5, double* value,
                           int32_t a7, int32_t a8);
Status host_option_get_switch(const char* name, int32_t name_length, int32_t* value);
constexpr uint32_t kOptionHostAllocates = 256;

// Threads, events, locks, attention, task values.
Status host_event_init(void* cell, HostKernelEvent* storage);
// The storage must have been set up by host_event_init first. Tasks read its set_state without a
// lock, which is why that word is atomic.
Status host_event_post(HostKernelEvent* storage);
Status wtgwait(void* wait_list, int32_t count, int32_t flag, HostKernelEvent** events);
Status wtgclr(HostKernelEvent* event);
// The lock record must be zero before its first use, since a magic of 0x4239256 is what marks it
// as initialised.
Status host_lock_acquire(HostLock* lock, int32_t mode);
Status host_lock_release(HostLock* lock);
HostLockNode* host_lock_node_alloc();
Status host_task_value_set(void* io_context, int32_t scope, const char* name, int32_t name_length, void* value);
void* host_task_value_get(int32_t scope, const char* name, int32_t name_length);
Status host_attention_register(int32_t a1, int32_t a2, HostAttentionHandler handler);
// No handler is passed, so the registration is identified by a1 and a2 alone; keep the values
// given to host_attention_register.
Status host_attention_unregister(int32_t a1, int32_t a2);
Status host_task_end_register(HostTaskEndHandler handler);
Status host_task_end_unregister(HostTaskEndHandler handler);
Status host_callback_forget(void* handler);

// Files, pipes, commands, settings, streams.
Status host_fileref_assign(char* reference8, void* io_context, const char* device8, const char* name,
                           int32_t name_length, int32_t reserved);
// reference8 is the reference that host_fileref_assign works on, so assign comes before open, and
// host_file_delete takes the same reference.
Status host_file_open(const char* reference8, const HostFileAttributes* attributes, HostFile** file);
int32_t host_file_info(HostFile* file);
Status host_file_close(HostFile* file);
Status host_file_delete(const char* reference8);
// The command's own result arrives in exit_code, apart from the returned Status, so check both.
Status host_os_command(const char* command, int32_t negated_length, int32_t* exit_code,
                       const HostCommandOptions* options);
Status host_setting_get(uint32_t id, int32_t a2, int32_t* value, int32_t a4, int32_t a5);
Status host_setting_set(uint32_t id, uint32_t flags, int32_t value, int32_t a4);
Status host_stream_read(void* stream, void* buffer, int32_t bytes);

// Transcoding and case.
Status host_transcode(const void* text, int32_t length, int32_t source_encoding, void* destination,
                      int32_t* length_in_out, int32_t destination_encoding, void* auxiliary);
void host_upcase(char* text, int32_t length);
int32_t host_mbcs_compare_nocase(const char* a, int32_t la, const char* b, int32_t lb, int32_t extra);
int32_t host_mbcs_equal_nocase(const char* a, int32_t la, const char* b, int32_t lb);
int32_t host_encoding_lookup(const char* name, int32_t mode);

// Dates, formats and numbers.
Status host_date_from_mdy(int32_t month, int32_t day, int32_t year, double* date);
// Takes a date value such as host_date_from_mdy stores, not month, day and year; host_datepart
// goes back from a datetime to its date.
Status host_datetime_from(double date, int32_t hour, int32_t minute, double second, double* datetime);
Status host_time_from(int32_t hour, int32_t minute, double second, double* time);
double host_datepart(double datetime);
Status host_format_lookup(void* io_context, const char* name, int32_t length, int32_t category, int32_t reserved,
                          void** handle);
// The handle comes from host_format_lookup. No buffer size is passed, so the caller must provide
// room for the requested width.
Status host_format_apply(double value, int32_t width, int32_t digits, void* handle, char* buffer);
Status host_informat_date(const char* text, int32_t length, double* date);
Status host_format_parse(const char* text, int32_t length, char* name32, int32_t* width, int32_t* decimals);
Status host_format_catalog(const char* name, int32_t length, int32_t category, HostFormatInfo* info);
Status host_num_to_text(double value, char* field32, uint32_t flags);
double host_num_convert(const void* host_number);
Status host_text_to_int(const char* text, int32_t length, int32_t flag, int32_t* value);
constexpr int32_t kFormatCategoryFormat = 0x46;    // 'F'
constexpr int32_t kFormatCategoryInformat = 0x49;  // 'I'

// Passwords of stored descriptors.
Status host_password_decode(char* field, int32_t field_size, int32_t max_length);

// Client-call interface: slot S of the bound CliInterface.
template <typename Fn>
inline Fn host_cli(int slot) {
    // The slot is not range checked, and vector 326 must already be bound, because host_entry
    // reads its table straight away.
    return host_entry<Fn>(kVecCliInterface, slot);
}
