// Account rows of the system file and the schema file of each account.
#include <cstring>

#include "store/dictionary_schema.h"
#include "store/system_store.h"

namespace zeloci {
namespace {

// Keeps accounts as rows of the system file's accounts table, each with a schema file of its own.
// account_name_fold checks a typed name and gives its upper-case form. The lookups compare names
// byte for byte, so they expect names folded the way the rows were stored. account_store makes the
// schema file and its dictionary before it writes the row. The lookups and account_store finalize
// their own statements and leave the system connection open for the caller.
constexpr const char* kKindPassword = "password";
constexpr const char* kKindExternal = "external";

// SQLite's own schema names cannot name an attached schema.
constexpr const char* kReservedNames[] = {"MAIN", "TEMP"};

// A NULL column becomes an empty string, since std::string cannot be built from a null pointer.
// The text is copied because SQLite's pointer lasts only until the next step or finalize.
std::string column_text(sqlite3_stmt* stmt, int column) {
    const unsigned char* value = sqlite3_column_text(stmt, column);
    return value ? reinterpret_cast<const char*>(value) : "";
}

// SQLITE_TRANSIENT has SQLite copy the bytes at once. Callers pass plain char constants, whose
// temporary std::string is gone before the statement is stepped.
void bind_text(sqlite3_stmt* stmt, int index, const std::string& value) {
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// Appends to the list without clearing it. A step that ends in anything but SQLITE_DONE returns
// false, with the names read so far left in the list.
bool collect_names(sqlite3_stmt* stmt, std::vector<std::string>* out) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out->push_back(column_text(stmt, 0));
    return rc == SQLITE_DONE;
}

}  // namespace

bool account_name_fold(std::string_view name, std::string* folded) {
    if (name.empty() || name.size() > static_cast<size_t>(kMaxAccountNameBytes)) return false;
    std::string upper;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool letter = c >= 'A' && c <= 'Z';
        bool other = (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
        // The first character must be a letter: "scott_1" folds to "SCOTT_1", while "1scott" fails
        // at i == 0. No slash, period or quote gets through, so a folded name fits a file name and
        // a quoted identifier as it stands.
        if (!letter && (i == 0 || !other)) return false;
        upper += c;
    }
    // Compared after folding, so "main" and "Main" are refused as well. The output is written only
    // once this check has passed.
    for (const char* reserved : kReservedNames) {
        if (upper == reserved) return false;
    }
    *folded = upper;
    return true;
}

// Returns 1 when the account exists, 0 when it does not and -1 on a storage error, so a caller can
// tell a missing account from a failed read. The account is filled in only for 1.
int account_find(sqlite3* system, const std::string& name, Account* out) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(system,
                           "SELECT name, kind, salt, hash, iterations, os_user FROM accounts WHERE name = ?1",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return -1;
    }
    bind_text(stmt, 1, name);
    int rc = sqlite3_step(stmt);
    int found = rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
    if (found == 1) {
        out->name = column_text(stmt, 0);
        out->kind = column_text(stmt, 1) == kKindExternal ? AccountKind::kExternal : AccountKind::kPassword;
        out->password.salt_hex = column_text(stmt, 2);
        out->password.hash_hex = column_text(stmt, 3);
        out->password.iterations = sqlite3_column_int(stmt, 4);
        out->os_user = column_text(stmt, 5);
    }
    sqlite3_finalize(stmt);
    return found;
}

bool accounts_for_os_user(sqlite3* system, const std::string& os_user, std::vector<std::string>* out) {
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(system,
                                 "SELECT name FROM accounts WHERE kind = 'external' AND os_user = ?1 ORDER BY name",
                                 -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        bind_text(stmt, 1, os_user);
        ok = collect_names(stmt, out);
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool account_names(sqlite3* system, std::vector<std::string>* out) {
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(system, "SELECT name FROM accounts ORDER BY name", -1, &stmt, nullptr) ==
                  SQLITE_OK &&
              collect_names(stmt, out);
    sqlite3_finalize(stmt);
    return ok;
}

bool account_store(sqlite3* system, const std::string& dir, const Account& account, std::string* message) {
    // The schema file first: an account never exists without its schema.
    sqlite3* schema = nullptr;
    // With create set, a file that already exists is simply opened, so storing an account again
    // keeps its schema's contents.
    if (store_open(schema_file_path(dir, account.name), true, false, &schema) != SQLITE_OK) {
        *message = "cannot create the schema file of " + account.name;
        return false;
    }
    // The file is opened directly and not attached, so its schema is "main" on this connection.
    bool dictionary = dictionary_create(schema, "main");
    sqlite3_close_v2(schema);
    if (!dictionary) {
        *message = "cannot create the data dictionary of " + account.name;
        return false;
    }

    sqlite3_stmt* stmt = nullptr;
    // The name is the primary key, so an existing account's row is replaced as a whole and no
    // column of the old row survives.
    bool ok = sqlite3_prepare_v2(system,
                                 "INSERT OR REPLACE INTO accounts(name, kind, salt, hash, iterations, os_user) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                 -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        bind_text(stmt, 1, account.name);
        // Parameters left unbound are NULL in SQLite: an external account gets no salt, hash or
        // iterations, and a password account no os_user.
        if (account.kind == AccountKind::kExternal) {
            bind_text(stmt, 2, kKindExternal);
            bind_text(stmt, 6, account.os_user);
        } else {
            bind_text(stmt, 2, kKindPassword);
            bind_text(stmt, 3, account.password.salt_hex);
            bind_text(stmt, 4, account.password.hash_hex);
            sqlite3_bind_int(stmt, 5, account.password.iterations);
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    if (!ok) *message = std::string("cannot store the account: ") + sqlite3_errmsg(system);
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace zeloci
