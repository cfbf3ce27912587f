// The records behind the opaque OCI handles and descriptors, and the
// registry that tells a live handle from anything else.
//
// Every handle starts with a HandleHeader and is entered in one registry of
// live handles; a caller's pointer is looked up there before it is touched,
// so a NULL, freed or wrong-typed handle is refused (OCI_INVALID_HANDLE)
// instead of dereferenced. Handles form a tree: freeing one frees everything
// made under it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "config.h"
#include "oci.h"
#include "store/system_store.h"
#include "store/versions.h"

namespace zeloci {

constexpr uint32_t kHandleMagic = 0x5A4F4349u;  // "ZOCI"
constexpr uint32_t kFreedMagic = 0x64656164u;   // written just before the memory goes

struct HandleHeader {
    uint32_t magic = kHandleMagic;
    ub4 type = 0;
    uint64_t serial = 0;           // unique per handle made in this process
    void* self = nullptr;          // the pointer callers hold
    OCIEnv* env = nullptr;         // owning environment (itself for an environment)
    HandleHeader* parent = nullptr;
    std::vector<HandleHeader*> children;
    void* user_memory = nullptr;   // extra memory asked for at allocation
};

// A handle stored inside another one: it may be freed meanwhile, so it is
// looked up again (pointer, type and serial) at each use.
struct HandleRef {
    void* self = nullptr;
    uint64_t serial = 0;
};

// The last error (or warning) reported through a handle.
struct ErrorSlot {
    std::mutex mutex;
    bool set = false;
    sb4 code = 0;
    std::string text;  // "ORA-%05d: ...\n"
};

// Column metadata a parameter descriptor reports (filled by describe).
struct ParamInfo {
    std::string name;
    ub2 data_type = 0;
    ub2 data_size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    ub1 is_null = 1;
    ub1 charset_form = 1;
    ub1 char_used = 0;
    ub2 char_size = 0;
    std::string date_format;  // a direct-path column's mask (OCI_ATTR_DATEFORMAT)
};

// Transaction state of a session. The SQLite transaction is opened lazily:
// a default transaction reads committed data until its first change.
enum class TxnKind : uint8_t { kNone, kReadWrite, kReadOnly, kSerializable };

struct TransactionState {
    TxnKind started = TxnKind::kNone;  // set by OCITransStart
    bool sqlite_open = false;          // a BEGIN is open on the connection
    bool dml_pending = false;          // changes since the last commit or rollback
};

// Where a bind or define finds row r of its arrays: value at
// value + r * value_skip, indicator (sb2) at indicator + r * indicator_skip,
// length (ub2) at length + r * length_skip.
struct RowArrays {
    void* value = nullptr;
    sb4 value_size = 0;
    ub2 type = 0;             // external type
    void* indicator = nullptr;
    ub2* length = nullptr;
    ub2* rcode = nullptr;
    ub4 value_skip = 0;
    ub4 indicator_skip = 0;
    ub4 length_skip = 0;
    ub4 rcode_skip = 0;
    ub1 charset_form = 1;
};

// A bind's or define's arrays as OCIBindByName and OCIDefineByPos give them:
// one row, a value slot of value_sz bytes, and 2-byte indicators, lengths
// and return codes.
inline void row_arrays_reset(RowArrays& a, void* value, sb4 value_sz, ub2 dty, void* indicator, ub2* length,
                             ub2* rcode) {
    a = RowArrays{};
    a.value = value;
    a.value_size = value_sz;
    a.type = dty;
    a.indicator = indicator;
    a.length = length;
    a.rcode = rcode;
    a.value_skip = value_sz > 0 ? static_cast<ub4>(value_sz) : 0;
    a.indicator_skip = sizeof(sb2);
    a.length_skip = sizeof(ub2);
    a.rcode_skip = sizeof(ub2);
}

// The strides of OCIBindArrayOfStruct and OCIDefineArrayOfStruct.
inline void row_arrays_skips(RowArrays& a, ub4 value_skip, ub4 indicator_skip, ub4 length_skip, ub4 rcode_skip) {
    a.value_skip = value_skip;
    a.indicator_skip = indicator_skip;
    a.length_skip = length_skip;
    a.rcode_skip = rcode_skip;
}

// A lock a session holds on a table until its transaction ends.
struct HeldTableLock {
    std::string database;
    int64_t object_id = 0;
    bool exclusive = false;
};

}  // namespace zeloci

struct OCIEnv : zeloci::HandleHeader {
    ub4 mode = 0;
    ub2 charset_id = 0;
    ub2 ncharset_id = 0;
    zeloci::Knobs knobs{};
    std::atomic<uint64_t> server_calls{0};  // counted for fault injection
    zeloci::ErrorSlot error;
};

struct OCIError : zeloci::HandleHeader {
    zeloci::ErrorSlot error;
};

struct OCISvcCtx : zeloci::HandleHeader {
    zeloci::HandleRef server;
    zeloci::HandleRef session;
    zeloci::HandleRef trans;
};

// A connection to one database directory.
struct OCIServer : zeloci::HandleHeader {
    bool attached = false;
    std::string directory;
    bool external_allowed = false;
    zeloci::DatabaseSettings settings{};
    zeloci::ReleaseNumbers release{};
    uint32_t session_number = 0;
    std::atomic<uint64_t> round_trips{0};
    std::vector<OCISession*> sessions;  // begun on this server; changed under the registry lock
};

// A logged-on user: one SQLite connection whose main database is the
// user's schema, with the other schemas attached under their names.
struct OCISession : zeloci::HandleHeader {
    std::string username;
    bool username_set = false;
    std::string password;  // held only until the next logon attempt, then wiped
    bool password_set = false;
    bool begun = false;
    OCIServer* server = nullptr;  // while begun; changed under the registry lock
    std::string schema;
    bool external = false;
    sqlite3* db = nullptr;
    std::vector<std::string> attached_schemas;  // the other schemas, attached under their names
    zeloci::TransactionState txn;
    std::vector<OCIStmt*> open_cursors;         // statements with a cursor on db; under the registry lock
    std::vector<zeloci::HeldTableLock> table_locks;
    std::vector<int> lock_files;                // open lock files, one per schema locked, by table_locks order
    std::vector<std::string> lock_file_databases;
    bool lock_nowait = false;                   // the running call gives up on the first busy lock
    // One call at a time reaches the session's database, as a threaded
    // environment serialises the calls of one connection; OCIBreak does
    // not take it, so it can still interrupt the running call.
    std::recursive_mutex serial_mutex;
    // Break handling: a call that OCIBreak may interrupt runs with call_active.
    std::mutex call_mutex;
    bool call_active = false;
    std::atomic<bool> break_requested{false};
};

struct OCITrans : zeloci::HandleHeader {};

struct OCIBind;
struct OCIDefine;

struct OCIStmt : zeloci::HandleHeader {
    std::string text;             // as prepared, in the database's character set
    ub2 stmt_type = 0;
    bool prepared = false;
    std::vector<zeloci::ParamInfo> select_list;
    std::vector<std::string> placeholders;   // the text's bind names
    std::vector<OCIBind*> binds;             // children of this statement
    std::vector<OCIDefine*> defines;         // by position - 1; null where none
    // The open cursor of the last execute of a query (its rows come
    // through OCIStmtFetch2), on the session that executed it.
    OCISession* session = nullptr;           // under the registry lock
    sqlite3_stmt* cursor = nullptr;
    std::string cursor_sql;
    std::vector<uint8_t> column_classes;     // ValueClass of each select-list column
    bool query_open = false;                 // rows may follow
    bool row_pending = false;                // the cursor stands on a row not yet delivered
    bool fetch_ended = false;                // the last rows were delivered
    bool cancelled = false;                  // fetched with 0 rows, or broken
    uint64_t rows_fetched = 0;               // since the execute
    uint64_t row_count = 0;                  // DML: rows of the last execute
    ub2 fncode = 0;
    bool is_query = false;
};

struct OCIBind : zeloci::HandleHeader {
    std::string name;  // normalised placeholder name
    zeloci::RowArrays arrays;
};

struct OCIDefine : zeloci::HandleHeader {
    ub4 position = 0;
    zeloci::RowArrays arrays;
};

struct OCIParam : zeloci::HandleHeader {
    zeloci::ParamInfo info;
    bool owned_by_list = false;       // an item of a list parameter; freed with the list
    std::vector<OCIParam*> items;     // a list parameter's items
};

struct OCIDateTime : zeloci::HandleHeader {
    sb2 year = 0;
    ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ub4 fraction_ns = 0;
    sb2 tz_offset_minutes = 0;
};

struct OCIInterval : zeloci::HandleHeader {
    sb4 years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0, fraction_ns = 0;
};

struct OCIRowid : zeloci::HandleHeader {
    sqlite3_int64 rowid = 0;
};

namespace zeloci {

// One column of a prepared direct-path load: where it goes and the SQLite
// text that converts one value into the form the column keeps.
struct DirPathColumn {
    std::string name;          // the column's Oracle name
    ub2 external_type = 0;
    ub4 data_size = 0;
    std::string convert_sql;   // SELECT zeloci_store(...), one parameter
    bool nullable = true;
    std::string label;         // "OWNER"."TABLE"."COLUMN" for error texts
    bool partition_key = false;
};

}  // namespace zeloci

// A direct-path load of one table: the attributes the caller sets, then
// (after OCIDirPathPrepare) the session, the resolved table and its columns.
struct OCIDirPathCtx : zeloci::HandleHeader {
    std::string name;
    std::string sub_name;           // partition
    std::string schema;
    ub1 parallel = 0;
    ub1 nolog = 0;
    ub1 no_index_errors = 0;
    ub1 skip_index_method = 0;
    ub4 buffer_size = 64 * 1024;
    ub4 rows = 0;                   // rows of a column array
    ub4 date_cache = 0;
    ub2 column_count = 0;
    zeloci::HandleRef column_list;  // OCIParam list of column_count items
    // Prepared state.
    bool prepared = false;
    zeloci::HandleRef session;
    std::string owner;
    std::string table;
    std::string database;
    std::string insert_sql;         // INSERT of one row of kept values
    std::string partition_sql;      // SELECT of the partition's condition over ?1; "" none
    std::vector<zeloci::DirPathColumn> columns;
};

// One entry of a column array as the caller set it: the caller's bytes
// are read only at the conversion.
struct DirPathEntry {
    const ub1* value = nullptr;
    ub4 length = 0;
    ub1 flag = OCI_DIRPATH_COL_COMPLETE;
};

struct OCIDirPathColArray : zeloci::HandleHeader {
    std::vector<DirPathEntry> entries;  // rows x columns, row-major
    ub4 row_count = 0;                  // rows the last conversion added to the stream
    ub2 col_count = 0;                  // columns of the failing row converted before the failure
};

// Rows converted but not yet loaded, as SQLite values in the kept forms.
struct OCIDirPathStream : zeloci::HandleHeader {
    std::vector<sqlite3_value*> values;  // rows x columns
    size_t bytes = 0;
    ~OCIDirPathStream() {
        for (sqlite3_value* v : values) sqlite3_value_free(v);
    }
};

namespace zeloci {

// ---- Registry (handle_registry.cpp) --------------------------------------

// The one lock of the handle tree: registry membership, parent and child
// links, and the links between servers and their sessions.
std::mutex& registry_mutex();

// Enters a made handle under its parent (none for an environment).
void registry_add(HandleHeader* handle, ub4 type, OCIEnv* env, HandleHeader* parent);

// The live handle a caller's pointer names when it has the given type;
// null otherwise. Never dereferences an unknown pointer.
HandleHeader* registry_find(const void* pointer, ub4 type);
// The live handle of any type, or null.
HandleHeader* registry_find_any(const void* pointer);

template <typename T>
T* find_handle(const void* pointer, ub4 type) {
    return static_cast<T*>(registry_find(pointer, type));
}

HandleRef make_ref(const HandleHeader* handle);
template <typename T>
T* resolve_ref(const HandleRef& ref, ub4 type) {
    HandleHeader* handle = registry_find(ref.self, type);
    return handle && handle->serial == ref.serial ? static_cast<T*>(handle) : nullptr;
}

// Frees a handle and everything under it: live state is released first
// (sessions rolled back and closed, servers detached), then the memory.
void handle_free_tree(HandleHeader* handle);

// ---- Kinds (handle_kinds.cpp) --------------------------------------------

// Parent type of kinds that only the library makes (binds, defines,
// parameters; environments have no parent).
constexpr ub4 kMadeByLibrary = 0;

struct HandleKind {
    ub4 type;
    bool descriptor;
    ub4 parent_type;  // the parent a caller allocates it from, or kMadeByLibrary
    HandleHeader* (*create)();
    void (*teardown)(HandleHeader*);  // releases live state; called under the registry lock
    void (*destroy)(HandleHeader*);
};

const HandleKind* handle_kind(ub4 type);

// Makes a handle of a kind and enters it under its parent.
HandleHeader* handle_make(const HandleKind& kind, OCIEnv* env, HandleHeader* parent);

// ---- Connection teardown (server_attach.cpp, session.cpp) ---------------------

// Both are called with the registry lock held.
void session_end_locked(OCISession* session);
void server_detach_locked(OCIServer* server);

// ---- Statement teardown (statement_cursor.cpp) -----------------------------------

// Closes a statement's cursor and takes it off its session's list; called
// with the registry lock held.
void statement_close_cursor_locked(OCIStmt* stmt);

}  // namespace zeloci
