// Database directories: their files, creation, and the connections the
// library and the administration command open on them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/system_store.h"

namespace zeloci {
namespace {

constexpr const char* kSystemFileName = "system.db";
constexpr const char* kSchemaDirName = "schemas";
// Written by database_create and compared for equality by system_open, so raising it shuts out all
// databases made before.
constexpr int32_t kStoreFormat = 1;

// The last insert is needed by next_session_number, whose UPDATE returns no row without it.
// Starting from 0, the first session gets 1.
constexpr const char* kSystemSchema =
    "CREATE TABLE store_format(version INTEGER NOT NULL);"
    "CREATE TABLE accounts("
    "  name TEXT PRIMARY KEY,"
    "  kind TEXT NOT NULL CHECK (kind IN ('password', 'external')),"
    "  salt TEXT, hash TEXT, iterations INTEGER, os_user TEXT);"
    "CREATE TABLE settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO counters VALUES ('session', 0);";

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Makes only the last directory of the path; its parent must exist. A directory that is already
// there is accepted with the mode it has.
bool make_private_dir(const std::string& path, std::string* message) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    if (errno == EEXIST) {
        struct stat info;
        // lstat does not follow links, so a symbolic link to a directory is refused.
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    }
    *message = "cannot make directory " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::string system_file_path(const std::string& dir) { return dir + "/" + kSystemFileName; }

std::string schema_file_path(const std::string& dir, const std::string& schema) {
    return dir + "/" + kSchemaDirName + "/" + schema + ".db";
}

// Returns an SQLite result code. The output is null unless the result is SQLITE_OK; on success the
// caller owns the connection and must close it.
int store_open(const std::string& path, bool create, bool serialized, sqlite3** out) {
    *out = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
    if (create) flags |= SQLITE_OPEN_CREATE;
    // FULLMUTEX lets several threads share the connection; with NOMUTEX the caller must keep it to
    // one thread at a time.
    flags |= serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close_v2(db);
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL is a property of the file, set once when it is made.
    if (create && !exec(db, "PRAGMA journal_mode=WAL")) {
        sqlite3_close_v2(db);
        return SQLITE_CANTOPEN;
    }
    // Unlike WAL, this setting belongs to the connection and is not kept in the file, so each open
    // repeats it.
    exec(db, "PRAGMA synchronous=NORMAL");
    *out = db;
    return SQLITE_OK;
}

bool database_create(const std::string& dir, std::string* message) {
    if (!make_private_dir(dir, message)) return false;
    // Checked before the schema directory or the system file is touched, so an existing database
    // is left as it is.
    if (access(system_file_path(dir).c_str(), F_OK) == 0) {
        *message = dir + " already holds a database";
        return false;
    }
    if (!make_private_dir(dir + "/" + kSchemaDirName, message)) return false;
    sqlite3* db = nullptr;
    if (store_open(system_file_path(dir), true, false, &db) != SQLITE_OK) {
        *message = "cannot create " + system_file_path(dir);
        return false;
    }
    std::string sql = std::string("BEGIN;") + kSystemSchema +
                      "INSERT INTO store_format VALUES (" + std::to_string(kStoreFormat) + ");COMMIT;";
    // sqlite3_exec stops at the first error and so never reaches COMMIT; closing the connection
    // then rolls the open transaction back.
    bool ok = exec(db, sql.c_str());
    if (!ok) *message = std::string("cannot initialise the system file: ") + sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return ok;
}

bool system_open(const std::string& dir, sqlite3** out) {
    *out = nullptr;
    sqlite3* db = nullptr;
    if (store_open(system_file_path(dir), false, false, &db) != SQLITE_OK) return false;
    sqlite3_stmt* stmt = nullptr;
    // A missing table fails in the prepare, an empty one in the step and another format in the
    // comparison; all three count as not openable.
    bool ok = sqlite3_prepare_v2(db, "SELECT version FROM store_format", -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == kStoreFormat;
    sqlite3_finalize(stmt);
    if (!ok) {
        sqlite3_close_v2(db);
        return false;
    }
    *out = db;
    return true;
}

// The increment and the read are one statement, so two connections cannot draw the same counter
// value. The result is the low 32 bits of the counter.
bool next_session_number(sqlite3* system, uint32_t* out) {
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(system,
                                 "UPDATE counters SET value = value + 1 WHERE name = 'session' RETURNING value",
                                 -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW;
    if (ok) *out = static_cast<uint32_t>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace zeloci
