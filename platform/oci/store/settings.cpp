// Database settings kept in the system file.
#include <strings.h>

#include <cstdlib>

#include "store/charsets.h"
#include "store/system_store.h"
#include "store/versions.h"

namespace zeloci {
namespace {

// Checks, stores and reads back the database's settings as name and value rows of the system file.
// setting_normalise decides which keys and values are accepted and gives each value its standard
// spelling. setting_store writes what it is given without checking, so values should be normalised
// first. settings_read runs each row through setting_normalise again and starts from defaults, so
// a rejected row changes nothing.
constexpr const char* kKeyServerRelease = "server_release";
constexpr const char* kKeyCharset = "charset";
constexpr const char* kKeyNationalCharset = "ncharset";
constexpr const char* kKeyMaxStringSize = "max_string_size";
constexpr const char* kKeyPasswordExpiryDays = "password_expiry_days";
constexpr const char* kKeyDbLinks = "db_links";
constexpr size_t kMaxLinkNameBytes = 128;
constexpr int32_t kMaxExpiryDays = 999;

bool same_word(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Accepts one to three digits and no sign or space, which also keeps atoi far from overflow.
bool parse_days(const std::string& value, int32_t* days) {
    if (value.empty() || value.size() > 3) return false;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
    }
    *days = std::atoi(value.c_str());
    return *days <= kMaxExpiryDays;
}

// "a, b.world" -> "A,B.WORLD": comma-separated names of letters, digits,
// _ $ # and periods, letter first.
bool normalise_links(const std::string& value, std::string* out) {
    out->clear();
    std::string name;
    // Moves the finished name to the output, with a comma before all but the first. Returns false
    // when there is no name to move.
    auto flush = [&]() {
        if (name.empty()) return false;
        if (!out->empty()) *out += ',';
        *out += name;
        name.clear();
        return true;
    };
    // Runs one step past the end and treats it as a comma, so the last name is flushed like the
    // others. For "a, b.world" the real comma flushes A and the added one flushes B.WORLD.
    for (size_t i = 0; i <= value.size(); ++i) {
        char c = i < value.size() ? value[i] : ',';
        if (c == ' ') continue;
        if (c == ',') {
            // An empty name is an error, as in "a,,b" or "a,". Only a wholly empty value passes,
            // as a list of no links.
            if (!flush()) return value.empty() && out->empty();
            continue;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool letter = c >= 'A' && c <= 'Z';
        bool other = (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#' || c == '.';
        if (!letter && (name.empty() || !other)) return false;
        name += c;
        // Tested after the character is added, so 128 bytes pass and the 129th fails.
        if (name.size() > kMaxLinkNameBytes) return false;
    }
    return true;
}

}  // namespace

// Keys are matched exactly. On success the standard form is in normalised; on failure message
// holds the reason and normalised must not be used, since the link list may be partly written.
bool setting_normalise(const std::string& key, const std::string& value, std::string* normalised,
                       std::string* message) {
    if (key == kKeyServerRelease) {
        ReleaseNumbers numbers;
        if (!parse_release(value, &numbers)) {
            *message = "server_release must look like 19.3.0.0.0";
            return false;
        }
        *normalised = release_text(numbers);
        return true;
    }
    if (key == kKeyCharset || key == kKeyNationalCharset) {
        const CharsetInfo* info = charset_by_name(value);
        bool national = key == kKeyNationalCharset;
        // An unknown name gives a null info, which the first test catches. UTF8 is usable for both
        // settings, AL16UTF16 only for ncharset, and WE8ISO8859P1 only for charset.
        bool usable = info && (national ? (info->id == kCharsetAl16Utf16 || info->id == kCharsetUtf8)
                                        : !info->national_only);
        if (!usable) {
            *message = national ? "ncharset must be AL16UTF16 or UTF8" : "unknown database character set";
            return false;
        }
        *normalised = info->name;
        return true;
    }
    if (key == kKeyMaxStringSize) {
        // Either case is accepted, but the stored word is upper case, which lets settings_read
        // compare it with a plain ==.
        if (!same_word(value, "STANDARD") && !same_word(value, "EXTENDED")) {
            *message = "max_string_size must be STANDARD or EXTENDED";
            return false;
        }
        *normalised = same_word(value, "EXTENDED") ? "EXTENDED" : "STANDARD";
        return true;
    }
    if (key == kKeyPasswordExpiryDays) {
        int32_t days;
        if (!parse_days(value, &days)) {
            *message = "password_expiry_days must be a number from 0 to 999";
            return false;
        }
        *normalised = std::to_string(days);
        // Writing the number back drops leading zeros: "030" is stored as "30".
        return true;
    }
    if (key == kKeyDbLinks) {
        if (!normalise_links(value, normalised)) {
            *message = "db_links must be a comma-separated list of link names";
            return false;
        }
        return true;
    }
    *message = "unknown setting " + key;
    return false;
}

bool setting_store(sqlite3* system, const std::string& key, const std::string& value) {
    sqlite3_stmt* stmt = nullptr;
    // The name is the table's primary key, so a second store of the same key replaces the first
    // value.
    bool ok = sqlite3_prepare_v2(system, "INSERT OR REPLACE INTO settings(name, value) VALUES (?1, ?2)", -1,
                                 &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Reports no error: if the settings cannot be queried, the defaults are returned.
DatabaseSettings settings_read(sqlite3* system) {
    DatabaseSettings settings{"", kCharsetAl32Utf8, kDefaultNationalCharset, false, 0, {}};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(system, "SELECT name, value FROM settings", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return settings;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // SQLite allows NULL in a TEXT primary key, and a null pointer must not reach the
        // std::string constructor below.
        if (!name || !text) continue;
        std::string key(name);
        std::string value;
        std::string ignored;
        // A value that no longer passes the checks keeps the default.
        if (!setting_normalise(key, text, &value, &ignored)) continue;
        if (key == kKeyServerRelease) {
            settings.server_release = value;
        } else if (key == kKeyCharset) {
            // The pointer cannot be null here, because setting_normalise has just written the name
            // from the same table.
            settings.charset_id = charset_by_name(value)->id;
        } else if (key == kKeyNationalCharset) {
            settings.ncharset_id = charset_by_name(value)->id;
        } else if (key == kKeyMaxStringSize) {
            settings.extended_strings = value == "EXTENDED";
        } else if (key == kKeyPasswordExpiryDays) {
            settings.password_expiry_days = std::atoi(value.c_str());
        } else if (key == kKeyDbLinks) {
            // Splits the normalised list, which has no spaces or empty names. For "A,B.WORLD" the
            // first comma is at 1 and gives A; from 2 none is found, so the size 9 serves as the
            // end and gives B.WORLD, and start becomes 10, which ends the loop.
            settings.db_links.clear();
            size_t start = 0;
            while (start < value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                settings.db_links.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        }
    }
    sqlite3_finalize(stmt);
    return settings;
}

}  // namespace zeloci
