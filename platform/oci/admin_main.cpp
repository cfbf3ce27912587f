// zeloci-admin: creates databases of the zeloci library, their accounts and
// their settings.
//
//   zeloci-admin init DIR                          a new, empty database
//   zeloci-admin user DIR NAME                     an account; its password is the
//                                                  first line of standard input
//   zeloci-admin user DIR NAME --external OSUSER   an account identified externally,
//                                                  for that operating-system user
//   zeloci-admin set DIR KEY VALUE                 a database setting
//
// Settings: server_release (e.g. 11.2.0.4.0), charset (US7ASCII,
// WE8ISO8859P1, WE8MSWIN1252, UTF8, AL32UTF8), ncharset (AL16UTF16, UTF8),
// max_string_size (STANDARD, EXTENDED), password_expiry_days (0 to 999; above
// 0, password logons succeed with ORA-28002), db_links (comma-separated names
// of database links that lead back to this database).
#include <openssl/crypto.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "store/password_hash.h"
#include "store/system_store.h"

using namespace zeloci;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: zeloci-admin init DIR\n"
    "       zeloci-admin user DIR NAME                    (password on standard input)\n"
    "       zeloci-admin user DIR NAME --external OSUSER\n"
    "       zeloci-admin set DIR KEY VALUE\n"
    "keys: server_release, charset, ncharset, max_string_size, password_expiry_days, db_links\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "zeloci-admin: %s\n", message.c_str());
    return kExitFailed;
}

int usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

void wipe(std::string* secret) {
    if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
    secret->clear();
}

// The first line of standard input, without echo on a terminal.
bool read_password(std::string* password) {
    bool terminal = isatty(STDIN_FILENO);
    struct termios saved;
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        struct termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::fputs("Password: ", stderr);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    } else {
        terminal = false;
    }
    bool ok = static_cast<bool>(std::getline(std::cin, *password));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (ok && !password->empty() && password->back() == '\r') password->pop_back();
    return ok;
}

int command_init(const std::string& dir) {
    std::string message;
    if (!database_create(dir, &message)) return fail(message);
    return kExitOk;
}

int command_user(const std::string& dir, const std::string& name, const char* os_user) {
    Account account;
    if (!account_name_fold(name, &account.name)) return fail("not a usable account name: " + name);
    if (os_user) {
        if (*os_user == '\0') return fail("the operating-system user is empty");
        account.kind = AccountKind::kExternal;
        account.os_user = os_user;
    } else {
        std::string password;
        if (!read_password(&password) || password.empty()) return fail("no password on standard input");
        bool hashed = password_hash_make(password, &account.password);
        wipe(&password);
        if (!hashed) return fail("cannot hash the password");
    }
    sqlite3* system = nullptr;
    if (!system_open(dir, &system)) return fail(dir + " holds no database");
    std::string message;
    bool stored = account_store(system, dir, account, &message);
    sqlite3_close_v2(system);
    return stored ? kExitOk : fail(message);
}

int command_set(const std::string& dir, const std::string& key, const std::string& value) {
    std::string normalised;
    std::string message;
    if (!setting_normalise(key, value, &normalised, &message)) return fail(message);
    sqlite3* system = nullptr;
    if (!system_open(dir, &system)) return fail(dir + " holds no database");
    bool stored = setting_store(system, key, normalised);
    sqlite3_close_v2(system);
    return stored ? kExitOk : fail("cannot store the setting");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string command = argv[1];
    std::string dir = argv[2];
    if (command == "init" && argc == 3) return command_init(dir);
    if (command == "user" && argc == 4) return command_user(dir, argv[3], nullptr);
    if (command == "user" && argc == 6 && std::strcmp(argv[4], "--external") == 0) {
        return command_user(dir, argv[3], argv[5]);
    }
    if (command == "set" && argc == 5) return command_set(dir, argv[3], argv[4]);
    return usage();
}
