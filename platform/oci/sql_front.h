// The Oracle front: turns an Oracle SQL text into what runs it over
// SQLite. One table of statement rules picks the statement's kind by its
// leading words; queries and DML then go through the token rules (names,
// links, partitions, binds, Oracle syntax SQLite lacks) and come out as one
// SQLite text; the other statements come out as work to run (DDL,
// LOCK TABLE, transaction control).
//
// Translation never changes anything: DDL work runs only when the plan is
// executed, so parse-only and describe-only executes stay harmless.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary.h"
#include "errors.h"
#include "oracle_types.h"
#include "sql_lexer.h"
#include "store/versions.h"

namespace zeloci {

enum class StatementKind : uint8_t {
    kQuery,           // SELECT, WITH
    kInsert,
    kUpdate,
    kDelete,
    kDdl,             // CREATE, DROP, TRUNCATE, ALTER ... RENAME
    kLockTable,
    kCommit,
    kRollback,
    kSetTransaction,
    kBlock,           // BEGIN ... END, DECLARE ...
};

// SQL function codes this library reports beyond the four of oci.h.
constexpr ub2 kFnCodeCreateTable = 1;
constexpr ub2 kFnCodeDropView = 7;
constexpr ub2 kFnCodeDropTable = 8;
constexpr ub2 kFnCodeCreateView = 10;
constexpr ub2 kFnCodeCreateIndex = 20;
constexpr ub2 kFnCodeDropIndex = 21;
constexpr ub2 kFnCodeAlterTable = 26;
constexpr ub2 kFnCodeCreateSynonym = 30;
constexpr ub2 kFnCodeDropSynonym = 31;
constexpr ub2 kFnCodeSetTransaction = 33;
constexpr ub2 kFnCodePlsql = 34;
constexpr ub2 kFnCodeLockTable = 35;
constexpr ub2 kFnCodeCommit = 44;
constexpr ub2 kFnCodeRollback = 45;
constexpr ub2 kFnCodeTruncate = 85;

// Table lock modes of LOCK TABLE and SELECT ... FOR UPDATE.
enum class LockMode : uint8_t { kRowShare, kRowExclusive, kShare, kShareRowExclusive, kExclusive };

struct TableLockRequest {
    std::string database;  // SQLite database of the table's schema
    std::string owner;
    std::string table;
    int64_t object_id = 0;
    LockMode mode = LockMode::kRowShare;
};

// One select-list column as describe reports it.
struct SelectColumn {
    std::string name;
    ColumnType type;
    bool nullable = true;
    bool typed = true;  // false: the front could not tell; describe asks SQLite
};

// What the session gives the front.
struct FrontContext {
    sqlite3* db = nullptr;
    SchemaMap schemas;
    std::string default_owner;            // unqualified names resolve here (the session user)
    std::vector<std::string> db_links;    // loopback links the database defines
    ReleaseNumbers release{};
    TypeContext types;
    size_t identifier_limit = 30;
};

// The DDL work of a plan: runs inside one transaction on the session's
// connection after the implicit commit. Returns 0 or fills the error.
using DdlWork = std::function<bool(sqlite3* db, OraError* error)>;

struct FrontPlan {
    StatementKind kind = StatementKind::kQuery;
    ub2 fncode = 0;
    std::string sql;                       // SQLite text (queries and DML)
    std::vector<std::string> bind_names;   // distinct placeholders; SQLite's ?1, ?2, ...
    std::vector<SelectColumn> columns;     // queries
    // DML: the written table, for the texts of constraint errors.
    std::string target_owner;
    std::string target_table;
    std::string target_database;
    // Locks to take before the statement runs (LOCK TABLE, FOR UPDATE).
    std::vector<TableLockRequest> locks;
    bool nowait = false;
    bool for_update = false;
    DdlWork ddl;
    ub4 transaction_flags = 0;             // SET TRANSACTION
};

// OCI_ATTR_STMT_TYPE of a text, from its leading words (0 when unknown).
ub2 statement_type_of(std::string_view sql);

// The distinct placeholders of a text in order of first use.
std::vector<std::string> placeholders_of(std::string_view sql);

// Translates an Oracle text. False with the Oracle error of the text
// (unknown table, column, link or partition, syntax, too long a name, ...).
bool front_translate(const FrontContext& context, std::string_view sql, FrontPlan* plan, OraError* error);

}  // namespace zeloci
