// sqlldr: the SQL*Loader stand-in. Reads its keys from the command line and
// an optional parameter file (USERID, CONTROL, LOG, BAD, DISCARD, PARFILE,
// ERRORS, SKIP, LOAD), the control file, and the data file or its standard
// input; loads every record through the OCI stand-in as an ordinary
// client; writes the log and, for rejected records, the bad file. The
// password is used for the logon only: it is never written anywhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oci.h"
#include "platform/loader/loader.h"

namespace {

using loader::ControlFile;
using loader::FieldSpec;
using loader::FieldType;
using loader::FieldValue;

constexpr int64_t kDefaultErrors = 50;
constexpr size_t kMessageBytes = 2048;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string unquoted(std::string v) {
    if (v.size() >= 2 && ((v.front() == '\'' && v.back() == '\'') || (v.front() == '"' && v.back() == '"')))
        return v.substr(1, v.size() - 2);
    return v;
}

// An output file, owner-only, never through a symbolic link.
class OutFile {
public:
    bool open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::fchmod(fd_, 0600) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        return fd_ >= 0;
    }
    bool is_open() const { return fd_ >= 0; }
    void write(const std::string& text) {
        size_t done = 0;
        while (fd_ >= 0 && done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void line(const std::string& text) { write(text + "\n"); }
    ~OutFile() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

bool read_file(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

struct Arguments {
    std::map<std::string, std::string> keys;  // upper-case keys, values unquoted (USERID as written)
};

bool take_item(const std::string& item, Arguments* args, std::string* error) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "SQL*Loader-100: Syntax error on command-line";
        return false;
    }
    const std::string key = upper(item.substr(0, eq));
    std::string value = item.substr(eq + 1);
    args->keys[key] = key == "USERID" ? value : unquoted(value);
    return true;
}

bool parse_arguments(int argc, char** argv, Arguments* args, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        if (!take_item(argv[i], args, error)) return false;
    }
    auto parfile = args->keys.find("PARFILE");
    if (parfile != args->keys.end()) {
        std::string text;
        if (!read_file(parfile->second, &text)) {
            *error = "SQL*Loader-500: Unable to open file (" + parfile->second + ")";
            return false;
        }
        for (const std::string& item : loader::parfile_items(text)) {
            if (!take_item(item, args, error)) return false;
        }
    }
    return true;
}

std::string key_or(const Arguments& args, const char* key, const std::string& fallback) {
    auto found = args.keys.find(key);
    return found != args.keys.end() && !found->second.empty() ? found->second : fallback;
}

std::string with_extension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                                      : path;
    return base + extension;
}

// One OCI session.
class Session {
public:
    ~Session() {
        if (session_ != nullptr && logged_on_) OCISessionEnd(svc_, err_, session_, OCI_DEFAULT);
        if (server_ != nullptr && attached_) OCIServerDetach(server_, err_, OCI_DEFAULT);
        if (env_ != nullptr) OCIHandleFree(env_, OCI_HTYPE_ENV);
    }

    bool logon(const loader::Credentials& c) {
        if (OCIEnvCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr) != OCI_SUCCESS) return false;
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&server_), OCI_HTYPE_SERVER, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&session_), OCI_HTYPE_SESSION, 0, nullptr);
        sword s = OCIServerAttach(server_, err_, reinterpret_cast<const OraText*>(c.path.data()),
                                  static_cast<sb4>(c.path.size()), OCI_DEFAULT);
        if (s != OCI_SUCCESS) return false;
        attached_ = true;
        OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, server_, 0, OCI_ATTR_SERVER, err_);
        OCIAttrSet(session_, OCI_HTYPE_SESSION, const_cast<char*>(c.user.data()), static_cast<ub4>(c.user.size()),
                   OCI_ATTR_USERNAME, err_);
        OCIAttrSet(session_, OCI_HTYPE_SESSION, const_cast<char*>(c.password.data()),
                   static_cast<ub4>(c.password.size()), OCI_ATTR_PASSWORD, err_);
        s = OCISessionBegin(svc_, err_, session_, OCI_CRED_RDBMS, OCI_DEFAULT);
        if (s != OCI_SUCCESS && s != OCI_SUCCESS_WITH_INFO) return false;
        logged_on_ = true;
        OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, session_, 0, OCI_ATTR_SESSION, err_);
        return true;
    }

    // Oracle's text of the last error, with its line end cut.
    std::string error_text() const {
        if (err_ == nullptr) return "ORA-12154: TNS:could not resolve the connect identifier specified";
        sb4 code = 0;
        OraText text[kMessageBytes] = {};
        OCIErrorGet(err_, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
        std::string s(reinterpret_cast<char*>(text));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    OCIStmt* prepare(const std::string& sql) {
        OCIStmt* stmt = nullptr;
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
        if (OCIStmtPrepare(stmt, err_, reinterpret_cast<const OraText*>(sql.data()), static_cast<ub4>(sql.size()),
                           OCI_NTV_SYNTAX, OCI_DEFAULT) != OCI_SUCCESS) {
            OCIHandleFree(stmt, OCI_HTYPE_STMT);
            return nullptr;
        }
        return stmt;
    }

    bool execute(OCIStmt* stmt, ub4 iters) {
        const sword s = OCIStmtExecute(svc_, stmt, err_, iters, 0, nullptr, nullptr, OCI_DEFAULT);
        return s == OCI_SUCCESS || s == OCI_SUCCESS_WITH_INFO;
    }

    // The first column of a one-row query as a number; false on an error.
    bool count(const std::string& sql, double* value) {
        OCIStmt* stmt = prepare(sql);
        if (stmt == nullptr) return false;
        OCIDefine* define = nullptr;
        sb2 indicator = 0;
        bool ok = OCIDefineByPos(stmt, &define, err_, 1, value, sizeof *value, SQLT_FLT, &indicator, nullptr, nullptr,
                                 OCI_DEFAULT) == OCI_SUCCESS &&
                  execute(stmt, 1);
        OCIHandleFree(stmt, OCI_HTYPE_STMT);
        return ok;
    }

    bool bind(OCIStmt* stmt, const std::string& name, void* value, sb4 size, ub2 type, sb2* indicator, ub2* length) {
        OCIBind* b = nullptr;
        return OCIBindByName(stmt, &b, err_, reinterpret_cast<const OraText*>(name.data()),
                             static_cast<sb4>(name.size()), value, size, type, indicator, length, nullptr, 0,
                             nullptr, OCI_DEFAULT) == OCI_SUCCESS;
    }

    bool commit() { return OCITransCommit(svc_, err_, OCI_DEFAULT) == OCI_SUCCESS; }
    void rollback() { OCITransRollback(svc_, err_, OCI_DEFAULT); }

private:
    OCIEnv* env_ = nullptr;
    OCIError* err_ = nullptr;
    OCISvcCtx* svc_ = nullptr;
    OCIServer* server_ = nullptr;
    OCISession* session_ = nullptr;
    bool attached_ = false;
    bool logged_on_ = false;
};

// The bind buffer of one field.
struct BindSlot {
    std::string name;
    std::vector<char> value;
    double number = 0;
    sb2 indicator = 0;
    ub2 length = 0;
};

std::string type_name(const FieldSpec& f) {
    switch (f.type) {
        case FieldType::kChar: return "CHARACTER";
        case FieldType::kDouble: return "DOUBLE";
        case FieldType::kDate: return "DATE " + f.mask;
        case FieldType::kTimestamp: return "TIMESTAMP " + f.mask;
        case FieldType::kIntervalYm: return "INTERVAL YEAR TO MONTH";
        case FieldType::kIntervalDs: return "INTERVAL DAY TO SECOND";
        case FieldType::kRaw: return "RAW";
        case FieldType::kExpression: return "EXPRESSION";
    }
    return "";
}

bool all_blanks(const std::string& s) {
    for (char c : s) {
        if (c != ' ') return false;
    }
    return true;
}

std::string trim(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// "+YY-MM" to months; "+DD HH:MI:SS[.f]" to seconds. False when malformed.
bool interval_number(const std::string& text, bool year_month, double* value) {
    std::string t = trim(text);
    double sign = 1;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        if (t[0] == '-') sign = -1;
        t = trim(t.substr(1));
    }
    if (year_month) {
        int years = 0;
        int months = 0;
        char dash = 0;
        std::istringstream in(t);
        if (!(in >> years >> dash >> months) || dash != '-' || months < 0 || months > 11) return false;
        *value = sign * (years * 12.0 + months);
        return true;
    }
    long days = 0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    char c1 = 0;
    char c2 = 0;
    std::istringstream in(t);
    if (!(in >> days >> hours >> c1 >> minutes >> c2 >> seconds) || c1 != ':' || c2 != ':') return false;
    *value = sign * (static_cast<double>(days) * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds);
    return true;
}

class Load {
public:
    Load(const ControlFile& control, OutFile& log, std::string bad_path)
        : control_(control), log_(log), bad_path_(std::move(bad_path)) {}

    // The INSERT text and its binds.
    bool prepare(Session& session) {
        std::string columns;
        std::string values;
        slots_.resize(control_.fields.size());
        for (size_t i = 0; i < control_.fields.size(); ++i) {
            const FieldSpec& f = control_.fields[i];
            if (i > 0) {
                columns += ",";
                values += ",";
            }
            columns += f.name;
            const std::string bind = ":B" + std::to_string(i + 1);
            slots_[i].name = bind;
            switch (f.type) {
                case FieldType::kDate: values += "TO_DATE(" + bind + ",'" + f.mask + "')"; break;
                case FieldType::kTimestamp: values += "TO_TIMESTAMP(" + bind + ",'" + f.mask + "')"; break;
                case FieldType::kIntervalYm: values += "NUMTOYMINTERVAL(" + bind + ",'MONTH')"; break;
                case FieldType::kIntervalDs: values += "NUMTODSINTERVAL(" + bind + ",'SECOND')"; break;
                case FieldType::kExpression: values += f.expression; break;
                default: values += bind; break;
            }
        }
        const std::string sql = "INSERT INTO " + control_.table + " (" + columns + ") VALUES (" + values + ")";
        stmt_ = session.prepare(sql);
        if (stmt_ == nullptr) return false;
        for (size_t i = 0; i < control_.fields.size(); ++i) {
            const FieldSpec& f = control_.fields[i];
            BindSlot& s = slots_[i];
            if (f.type == FieldType::kExpression) continue;
            const size_t width = f.has_position ? static_cast<size_t>(f.end - f.start + 1) : 4000;
            s.value.assign(std::max<size_t>(width, 64), '\0');
            bool ok = false;
            if (f.type == FieldType::kDouble || f.type == FieldType::kIntervalYm || f.type == FieldType::kIntervalDs) {
                ok = session.bind(stmt_, s.name, &s.number, sizeof s.number, SQLT_FLT, &s.indicator, nullptr);
            } else {
                ok = session.bind(stmt_, s.name, s.value.data(), static_cast<sb4>(s.value.size()),
                                  f.type == FieldType::kRaw ? SQLT_BIN : SQLT_CHR, &s.indicator, &s.length);
            }
            if (!ok) return false;
        }
        return true;
    }

    // Fills the binds from one record; false with the problem.
    bool fill(const std::vector<FieldValue>& values, std::string* problem) {
        for (size_t i = 0; i < control_.fields.size(); ++i) {
            const FieldSpec& f = control_.fields[i];
            BindSlot& s = slots_[i];
            if (f.type == FieldType::kExpression) continue;
            std::string v = values[i].bytes;
            s.indicator = 0;
            const bool blanks = all_blanks(v);
            if (f.type == FieldType::kDouble) {
                if ((f.nullif_blanks && blanks) || v.size() != sizeof(double)) {
                    s.indicator = -1;
                } else {
                    std::memcpy(&s.number, v.data(), sizeof s.number);
                }
                continue;
            }
            if (f.type == FieldType::kRaw) {
                if (f.nullif_blanks && blanks) s.indicator = -1;
            } else if (!control_.preserve_blanks || f.type != FieldType::kChar) {
                v = f.type == FieldType::kChar ? v.substr(0, v.find_last_not_of(' ') + 1) : trim(v);
                if (v.empty()) s.indicator = -1;
            } else if (f.nullif_blanks && blanks) {
                s.indicator = -1;
            }
            if (s.indicator == 0 && (f.type == FieldType::kIntervalYm || f.type == FieldType::kIntervalDs)) {
                if (!interval_number(v, f.type == FieldType::kIntervalYm, &s.number)) {
                    *problem = "Column " + f.display + ": the interval text is not valid";
                    return false;
                }
                continue;
            }
            if (s.indicator != 0) continue;
            if (v.size() > s.value.size()) {
                *problem = "Field in data file exceeds maximum length";
                return false;
            }
            std::memcpy(s.value.data(), v.data(), v.size());
            s.length = static_cast<ub2>(v.size());
        }
        return true;
    }

    void reject(int64_t record, const std::string& raw, const std::string& why) {
        ++rejected_;
        log_.line("Record " + std::to_string(record) + ": Rejected - Error on table " + control_.table_display + ".");
        log_.line(why);
        log_.line("");
        if (!bad_.is_open() && !bad_path_.empty()) bad_.open(bad_path_);
        bad_.write(raw);
    }

    OCIStmt* statement() const { return stmt_; }
    int64_t rejected() const { return rejected_; }

private:
    const ControlFile& control_;
    OutFile& log_;
    std::string bad_path_;
    OutFile bad_;
    OCIStmt* stmt_ = nullptr;
    std::vector<BindSlot> slots_;
    int64_t rejected_ = 0;
};

int64_t option_number(const ControlFile& control, const Arguments& args, const char* key,
                      int64_t fallback) {
    auto a = args.keys.find(key);
    if (a != args.keys.end()) return std::atoll(a->second.c_str());
    auto o = control.options.find(key);
    if (o != control.options.end()) return std::atoll(o->second.c_str());
    return fallback;
}

int run(int argc, char** argv) {
    Arguments args;
    std::string error;
    if (!parse_arguments(argc, argv, &args, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return loader::kExitFailed;
    }
    const std::string control_path = key_or(args, "CONTROL", "");
    if (control_path.empty()) {
        std::fprintf(stderr, "SQL*Loader-101: Invalid argument: no CONTROL file\n");
        return loader::kExitFailed;
    }
    OutFile log;
    const std::string log_path = key_or(args, "LOG", with_extension(control_path, ".log"));
    if (!log.open(log_path)) {
        std::fprintf(stderr, "SQL*Loader-522: unable to open log file %s\n", log_path.c_str());
        return loader::kExitFailed;
    }
    log.line("SQL*Loader: Release 19.0.0.0.0 - stand-in of this suite");
    log.line("");

    std::string control_text;
    ControlFile control;
    if (!read_file(control_path, &control_text)) {
        log.line("SQL*Loader-500: Unable to open file (" + control_path + ")");
        return loader::kExitFailed;
    }
    if (!loader::parse_control(control_text, &control, &error)) {
        log.line("SQL*Loader-350: Syntax error in " + control_path + ": " + error);
        return loader::kExitFailed;
    }
    const std::string data_path = key_or(args, "DATA", control.infile);
    const std::string bad_path = key_or(args, "BAD", with_extension(data_path == "-" ? control_path : data_path, ".bad"));
    const std::string discard_path = key_or(args, "DISCARD", "");
    const int64_t errors_allowed = option_number(control, args, "ERRORS", kDefaultErrors);
    const int64_t skip = option_number(control, args, "SKIP", 0);
    const int64_t to_load = option_number(control, args, "LOAD", 0);
    const bool direct = upper(key_or(args, "DIRECT", control.options.count("DIRECT") ? control.options["DIRECT"] : "")) == "TRUE";

    log.line("Control File:   " + control_path);
    log.line("Data File:      " + data_path);
    log.line("  File processing option string: \"" + (control.fix > 0 ? "FIX " + std::to_string(control.fix) : std::string("")) + "\"");
    log.line("  Bad File:     " + bad_path);
    log.line(discard_path.empty() ? "  Discard File:  none specified" : "  Discard File: " + discard_path);
    log.line("");
    log.line("Number to load: " + (to_load > 0 ? std::to_string(to_load) : std::string("ALL")));
    log.line("Number to skip: " + std::to_string(skip));
    log.line("Errors allowed: " + std::to_string(errors_allowed));
    log.line(std::string("Path used:      ") + (direct ? "Direct" : "Conventional"));
    log.line("");
    log.line("Table " + control.table_display + ", loaded from every logical record.");
    log.line("Insert option in effect for this table: " + control.method);
    log.line("");
    log.line("   Column Name                  Position   Len  Datatype");
    log.line("------------------------------ ---------- ----- ---------------------");
    for (const FieldSpec& f : control.fields) {
        std::string name = f.display;
        name.resize(std::max<size_t>(name.size(), 30), ' ');
        std::string position = f.has_position ? std::to_string(f.start) + ":" + std::to_string(f.end) : "NEXT";
        std::string length = f.has_position ? std::to_string(f.end - f.start + 1) : "*";
        log.line(name + " " + std::string(position.size() < 10 ? 10 - position.size() : 0, ' ') + position + " " +
                 std::string(length.size() < 5 ? 5 - length.size() : 0, ' ') + length + " " + type_name(f) +
                 (f.nullif_blanks ? " NULLIF BLANKS" : ""));
    }
    log.line("");

    auto userid = args.keys.find("USERID");
    loader::Credentials credentials = loader::parse_userid(userid != args.keys.end() ? userid->second : "");
    Session session;
    const bool logged_on = session.logon(credentials);
    std::fill(credentials.password.begin(), credentials.password.end(), '\0');
    if (userid != args.keys.end()) std::fill(userid->second.begin(), userid->second.end(), '\0');
    if (!logged_on) {
        log.line("SQL*Loader-128: unable to begin a session");
        log.line(session.error_text());
        return loader::kExitFailed;
    }

    double rows_there = 0;
    if (!session.count("SELECT COUNT(*) FROM " + control.table, &rows_there)) {
        log.line("SQL*Loader-941: Error during describe of table " + control.table_display);
        log.line(session.error_text());
        return loader::kExitFailed;
    }
    if (control.method == "INSERT" && rows_there > 0) {
        log.line("SQL*Loader-601: For INSERT option, table must be empty.  Error on table " + control.table_display);
        return loader::kExitFailed;
    }
    if (control.method == "REPLACE" || control.method == "TRUNCATE") {
        OCIStmt* clear = session.prepare("DELETE FROM " + control.table);
        const bool ok = clear != nullptr && session.execute(clear, 1);
        if (clear != nullptr) OCIHandleFree(clear, OCI_HTYPE_STMT);
        if (!ok) {
            log.line("SQL*Loader-926: OCI error while clearing table " + control.table_display);
            log.line(session.error_text());
            return loader::kExitFailed;
        }
    }

    Load load(control, log, bad_path);
    if (!load.prepare(session)) {
        log.line("SQL*Loader-925: Error while preparing the insert into table " + control.table_display);
        log.line(session.error_text());
        return loader::kExitFailed;
    }

    std::FILE* data = nullptr;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, &std::fclose);
    if (data_path == "-") {
        data = stdin;
    } else {
        owned.reset(std::fopen(data_path.c_str(), "rb"));
        data = owned.get();
    }
    if (data == nullptr) {
        log.line("SQL*Loader-500: Unable to open file (" + data_path + ")");
        return loader::kExitFailed;
    }

    loader::RecordReader reader(data, control);
    std::vector<FieldValue> values;
    std::string raw;
    std::string problem;
    int64_t read = 0;
    int64_t loaded = 0;
    int64_t skipped = 0;
    bool stopped = false;
    bool broken = false;
    for (;;) {
        if (to_load > 0 && read - skipped >= to_load) break;
        const int r = reader.next(&values, &raw, &problem);
        if (r < 0) {
            log.line("SQL*Loader-510: Physical record in data file (" + data_path + ") could not be read");
            broken = true;
            break;
        }
        if (r == 0) break;
        ++read;
        if (read <= skip) {
            ++skipped;
            continue;
        }
        if (!problem.empty() || !load.fill(values, &problem)) {
            load.reject(read, raw, problem);
        } else if (session.execute(load.statement(), 1)) {
            ++loaded;
        } else {
            load.reject(read, raw, session.error_text());
        }
        if (load.rejected() > errors_allowed) {
            log.line("MAXIMUM ERROR COUNT EXCEEDED - Above statistics reflect partial run.");
            stopped = true;
            break;
        }
    }
    // A pipe's writer must not block on a reader that stopped early.
    if (data == stdin && (stopped || broken)) {
        char sink[4096];
        while (std::fread(sink, 1, sizeof sink, stdin) > 0) {
        }
    }
    if (!session.commit()) {
        log.line("SQL*Loader-2026: the load was aborted because the commit failed");
        log.line(session.error_text());
        session.rollback();
        return loader::kExitFatal;
    }
    log.line("Table " + control.table_display + ":");
    log.line("  " + std::to_string(loaded) + " Rows successfully loaded.");
    log.line("  " + std::to_string(load.rejected()) + " Rows not loaded due to data errors.");
    log.line("  0 Rows not loaded because all WHEN clauses were failed.");
    log.line("  0 Rows not loaded because all fields were null.");
    log.line("");
    log.line("Total logical records skipped:   " + std::to_string(skipped));
    log.line("Total logical records read:      " + std::to_string(read - skipped));
    log.line("Total logical records rejected:  " + std::to_string(load.rejected()));
    log.line("Total logical records discarded: 0");
    if (broken) return loader::kExitFatal;
    return stopped || load.rejected() > 0 ? loader::kExitWarnings : loader::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
