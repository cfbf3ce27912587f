// The files of a database directory and its system file: accounts,
// settings and counters. Shared by the library and zeloci-admin.
//
// Layout of a database directory DIR:
//   DIR/system.db         accounts, settings, counters (never reachable from SQL)
//   DIR/schemas/NAME.db   one SQLite file per account: that account's schema
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/password_hash.h"

namespace zeloci {

constexpr int32_t kBusyTimeoutMs = 5000;
constexpr int32_t kMaxAccountNameBytes = 128;

std::string system_file_path(const std::string& dir);
std::string schema_file_path(const std::string& dir, const std::string& schema);

// Opens an existing SQLite file (never creates one unless create is set),
// without following a symbolic link, in WAL mode with a busy time-out and
// extended result codes. Returns an SQLite result code; *out is null on
// failure.
int store_open(const std::string& path, bool create, bool serialized, sqlite3** out);

// Makes DIR (private to its owner) with an empty system file. Fails when
// DIR already holds a database. message receives the reason.
bool database_create(const std::string& dir, std::string* message);

// Opens the system file of an existing database; false when DIR holds none.
bool system_open(const std::string& dir, sqlite3** out);

// ---- Accounts --------------------------------------------------------------

enum class AccountKind { kPassword, kExternal };

struct Account {
    std::string name;  // upper case
    AccountKind kind = AccountKind::kPassword;
    PasswordHash password{};
    std::string os_user;  // the operating-system user of an external account
};

// Upper-cases an account name; false when it is not a plain identifier of at
// most kMaxAccountNameBytes (letter first, then letters, digits, _ $ #), or
// is one of the names the storage reserves.
bool account_name_fold(std::string_view name, std::string* folded);

// 1 found, 0 absent, -1 on a storage failure.
int account_find(sqlite3* system, const std::string& name, Account* out);
// Names of the external accounts registered for an operating-system user.
bool accounts_for_os_user(sqlite3* system, const std::string& os_user, std::vector<std::string>* out);
bool account_names(sqlite3* system, std::vector<std::string>* out);
// Creates the account, or replaces its credentials, and makes its schema file.
bool account_store(sqlite3* system, const std::string& dir, const Account& account, std::string* message);

// ---- Settings ----------------------------------------------------------------

struct DatabaseSettings {
    std::string server_release;      // empty: not set by the database
    uint16_t charset_id;
    uint16_t ncharset_id;
    bool extended_strings;           // MAX_STRING_SIZE EXTENDED
    int32_t password_expiry_days;    // > 0: logons warn that the password expires
    std::vector<std::string> db_links;  // database links that lead back to this database
};

// Checks and normalises one setting (see zeloci-admin's help for the keys).
bool setting_normalise(const std::string& key, const std::string& value, std::string* normalised,
                       std::string* message);
bool setting_store(sqlite3* system, const std::string& key, const std::string& value);
// Reads the settings; a missing or unreadable one keeps its default.
DatabaseSettings settings_read(sqlite3* system);

// ---- Counters ----------------------------------------------------------------

// The next session number of the database (1, 2, ...), unique across the
// processes that use it.
bool next_session_number(sqlite3* system, uint32_t* out);

}  // namespace zeloci
