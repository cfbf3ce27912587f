// Table locks over open-file-description locks on per-schema lock files.
#include "table_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dictionary.h"
#include "dictionary_write.h"
#include "store/system_store.h"

namespace zeloci {
namespace {

constexpr const char* kLockFileSuffix = ".locks";
constexpr auto kLockPollInterval = std::chrono::milliseconds(5);

bool exclusive_mode(LockMode mode) { return mode == LockMode::kShareRowExclusive || mode == LockMode::kExclusive; }

// The name "main" stands for the session's own schema; other names are used as they are. The lock
// file sits beside the schema's database file, as NAME.db.locks.
std::string lock_file_path(OCISession* session, const std::string& database) {
    std::string schema = database == "main" ? session->schema : database;
    std::string path = schema_file_path(session->server->directory, schema);
    return path + kLockFileSuffix;
}

// The session's descriptor of a schema's lock file, opened at first use.
int lock_file(OCISession* session, const std::string& database) {
    // lock_file_databases and lock_files run in parallel: the same index names the schema and
    // holds its descriptor.
    for (size_t i = 0; i < session->lock_file_databases.size(); ++i) {
        if (session->lock_file_databases[i] == database) return session->lock_files[i];
    }
    // Opened for reading and writing because a shared lock needs a readable descriptor and an
    // exclusive one a writable descriptor.
    int fd = open(lock_file_path(session, database).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    session->lock_file_databases.push_back(database);
    session->lock_files.push_back(fd);
    return fd;
}

bool try_lock(int fd, int64_t offset, bool exclusive) {
    struct flock request = {};
    request.l_type = exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    // The byte need not exist: a lock may lie past the end of the file, so the file needs no
    // contents.
    request.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

bool lock_one(OCISession* session, const TableLockRequest& want, bool nowait, OraError* error) {
    bool exclusive = exclusive_mode(want.mode);
    // A held exclusive lock covers either kind of request, a held shared one only shared requests.
    // Shared to exclusive goes on to fcntl, which converts the byte's lock because the descriptor
    // is the same.
    for (const HeldTableLock& held : session->table_locks) {
        if (held.database == want.database && held.object_id == want.object_id && (held.exclusive || !exclusive)) {
            return true;
        }
    }
    int fd = lock_file(session, want.database);
    if (fd < 0) {
        *error = ora_error(kOraResourceBusy);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    // At least one attempt is made, even with nowait; a break or the deadline is looked at only
    // after a failed attempt.
    while (!try_lock(fd, want.object_id, exclusive)) {
        if (session->break_requested) {
            *error = ora_error(kOraUserCancel);
            return false;
        }
        if (nowait || std::chrono::steady_clock::now() >= deadline) {
            *error = ora_error(kOraResourceBusy);
            return false;
        }
        std::this_thread::sleep_for(kLockPollInterval);
    }
    // After a conversion the existing entry is raised, so a table keeps a single entry.
    for (HeldTableLock& held : session->table_locks) {
        if (held.database == want.database && held.object_id == want.object_id) {
            held.exclusive = held.exclusive || exclusive;
            return true;
        }
    }
    session->table_locks.push_back({want.database, want.object_id, exclusive});
    return true;
}

// SQLite's write lock on a schema: a harmless write that the transaction holds.
bool write_lock(OCISession* session, const std::string& database, bool nowait, OraError* error) {
    // Up only while this statement runs, and lowered on failure too. The write lock outlasts the
    // statement only inside an open transaction, which the caller must have begun.
    session->lock_nowait = nowait;
    bool ok = run_sql(session->db,
                      "INSERT INTO " + db_quote(database) +
                          ".zeloci_counters(name, value) VALUES ('lock', 0) ON CONFLICT(name) DO UPDATE SET value = 0",
                      {}, error);
    session->lock_nowait = false;
    if (!ok && session->break_requested) *error = ora_error(kOraUserCancel);
    return ok;
}

}  // namespace

bool table_locks_take(OCISession* session, const std::vector<TableLockRequest>& locks, bool nowait, bool for_update,
                      OraError* error) {
    for (const TableLockRequest& want : locks) {
        // The table lock comes first, then the schema's write lock. On a failure the locks already
        // taken stay with the session until table_locks_release.
        if (!lock_one(session, want, nowait, error)) return false;
        if ((for_update || exclusive_mode(want.mode)) && !write_lock(session, want.database, nowait, error)) return false;
    }
    return true;
}

void table_locks_release(OCISession* session) {
    // Closing the descriptor ends the locks of its open file description, so no unlock call is
    // needed. The lists are emptied together so that no closed descriptor is used again.
    for (int fd : session->lock_files) close(fd);
    session->lock_files.clear();
    session->lock_file_databases.clear();
    session->table_locks.clear();
}

}  // namespace zeloci
