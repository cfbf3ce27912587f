/*
 * Builds a new embedded database for each test, with two users whose tables, keys, indexes, views
 * and synonyms are known, and turns what is read back into plain text for comparison. The order of
 * setup matters: the database and its alias file come before the engine starts, the two
 * connections need both, and the objects are created through those connections. Row counts can be
 * set without inserting rows. Query results pass through the text conversion first and may then be
 * sorted, where the order of the rows is not part of the test.
 */
#include "tests/engine/catalogue_db_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/connection_records.h"
#include "platform/gate/driver/suite_sql.h"
#include "platform/oci/oci.h"
#include "tests/support/zeloci_admin.h"

namespace catdb {

void CatalogueDbTest::SetUp() {
    ConnectionTest::SetUp();
    // A fatal check ends just the function it stands in, so each step that may have failed is
    // asked for here before the next builds on it.
    if (HasFatalFailure()) return;
    const std::string dir = root_ + "/catdb";
    ASSERT_EQ(zeloci_init(dir), 0);
    ASSERT_EQ(zeloci_user(dir, "scott", "tiger"), 0);
    ASSERT_EQ(zeloci_user(dir, "hr", "hr"), 0);
    // Gives the database the link that the synonym REMOTE_EMP names below.
    ASSERT_EQ(zeloci_set(dir, "db_links", "LNK"), 0);
    const std::string aliases = root_ + "/aliases";
    conntest::write_file(aliases, "CATDB default = " + dir + "\n");
    // The variable is what leads PATH=CATDB to this test's database, so it is set before the start
    // and the connects; the 1 replaces a value left from before.
    setenv("ZELOCI_ALIASES", aliases.c_str(), 1);
    start();
    if (HasFatalFailure()) return;
    scott_ = connect("SCOTTLIB", "scott", "tiger", "");
    hr_ = connect("HRLIB", "hr", "hr", "");
    if (HasFatalFailure()) return;
    // DEPT has to come before EMP, whose foreign key names it without a column and so refers to
    // its primary key. The index and the view need EMP in turn.
    for (const char* sql : {
             "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14))",
             "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10), "
             "DEPTNO NUMBER(2) CONSTRAINT FK_DEPTNO REFERENCES DEPT)",
             "CREATE INDEX IX_ENAME ON EMP (ENAME)",
             "CREATE VIEW EMP_V AS SELECT EMPNO, ENAME FROM EMP",
             "CREATE SYNONYM E FOR EMP",
             "CREATE PUBLIC SYNONYM PUB_EMP FOR SCOTT.EMP",
             "CREATE SYNONYM REMOTE_EMP FOR EMP@LNK",
         })
        run(scott_, sql);
    // These cover what the first user's objects don't: a key of two columns, a unique index beside
    // a primary key, and a private synonym that points into another user's schema.
    for (const char* sql : {
             "CREATE TABLE JOBS (JOB_ID VARCHAR2(10) CONSTRAINT PK_JOBS PRIMARY KEY, TITLE VARCHAR2(35))",
             "CREATE TABLE HIST (EMP NUMBER, JOB_ID VARCHAR2(10), CONSTRAINT PK_HIST PRIMARY KEY (EMP, JOB_ID), "
             "CONSTRAINT FK_HIST_JOB FOREIGN KEY (JOB_ID) REFERENCES JOBS)",
             "CREATE UNIQUE INDEX UX_TITLE ON JOBS (TITLE)",
             "CREATE VIEW JOB_V AS SELECT * FROM JOBS",
             "CREATE SYNONYM SCOTT_EMP FOR SCOTT.EMP",
         })
        run(hr_, sql);
}

SuiteLibrary* CatalogueDbTest::connect(const std::string& name, const std::string& user, const std::string& password,
                                       const std::string& options) {
    SuiteLibrary* library = nullptr;
    Status s = open("USER=" + user + " PASSWORD=" + password + " PATH=CATDB " + options, &library, name);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    return library;
}

// A failed statement is recorded with the database's message, but the test goes on, so one run can
// show several failures.
void CatalogueDbTest::run(SuiteLibrary* library, const std::string& sql) {
    std::string message;
    EXPECT_EQ(suite_library_run_sql(library, sql, &message), 0) << sql << ": " << message;
}

void CatalogueDbTest::set_row_count(SuiteLibrary* library, const std::string& owner, const std::string& table,
                                    int64_t rows) {
    using SetFn = sword (*)(OCISvcCtx*, OCIError*, const char*, const char*, const char*, sb8);
    // RTLD_NOLOAD gives a handle only if the library is already in the process. The statistics are
    // therefore set in the very copy that the open connection uses, and a connection has to be
    // made first.
    void* oci = dlopen(module_path("libzeloci.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(oci, nullptr);
    auto set = reinterpret_cast<SetFn>(dlsym(oci, "zeloci_test_set_statistics"));
    ASSERT_NE(set, nullptr);
    CliConnection& client = library->request->connection->client;
    EXPECT_EQ(set(static_cast<OCISvcCtx*>(client.service_context), static_cast<OCIError*>(client.error.error_handle),
                  owner.c_str(), table.c_str(), nullptr, rows),
              OCI_SUCCESS);
    // Gives back the reference taken by dlopen above; the engine's own use keeps the library
    // loaded.
    dlclose(oci);
}

std::vector<std::vector<std::string>> texts(const SuiteReadResult& result) {
    std::vector<std::vector<std::string>> rows;
    for (const SuiteRow& row : result.rows) {
        std::vector<std::string> values;
        for (size_t i = 0; i < row.size(); ++i) {
            const SuiteValue& v = row[i];
            // A value beyond the described columns is treated as text.
            const bool numeric = i < result.columns.size() && result.columns[i].kind == kBindKindNumeric;
            if (numeric) {
                // Whole numbers lose their decimals and others get six: 20 becomes "20" and 2.5
                // becomes "2.500000". A missing number becomes "<null>".
                values.push_back(v.missing ? "<null>"
                                           : (std::floor(v.number) == v.number ? std::to_string(static_cast<int64_t>(v.number))
                                                                               : std::to_string(v.number)));
            } else {
                // Trailing blanks are cut, so a padded "EMP  " compares as "EMP". A value of
                // blanks alone ends up empty and reads "<null>", just like a real null.
                std::string text = v.text;
                while (!text.empty() && text.back() == ' ') text.pop_back();
                values.push_back(v.null_reference || text.empty() ? "<null>" : text);
            }
        }
        rows.push_back(values);
    }
    return rows;
}

// Works on a copy, so the caller's rows keep their order. Values compare as text, which puts "10"
// before "9".
std::vector<std::vector<std::string>> sorted(std::vector<std::vector<std::string>> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> column_names(const SuiteReadResult& result) {
    std::vector<std::string> names;
    for (const SuiteColumn& c : result.columns) names.push_back(c.name);
    return names;
}

}  // namespace catdb
