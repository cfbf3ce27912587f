// Logon and logoff against databases made by zeloci-admin: credentials,
// connect identifiers, what the server reports, warnings and logoff.
#include <unistd.h>

#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

class OciLogon : public OciTest {};

TEST_F(OciLogon, LogsOnAndOffAndReportsTheServer) {
    make_standard_database();
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    // The release is packed with the major number from bit 24 and the next part from bit 20, so
    // 19.3 is 0x13300000.
    EXPECT_EQ(c.release, (19u << 24) | (3u << 20));

    OraText banner[100];
    // With no zero byte in the buffer beforehand, the search below finds one only if the call
    // terminated the banner.
    std::memset(banner, 'x', sizeof banner);
    ub4 release = 0;
    ASSERT_EQ(OCIServerRelease(c.srv, c.err, banner, sizeof banner, OCI_HTYPE_SERVER, &release), OCI_SUCCESS);
    EXPECT_EQ(release, c.release);
    EXPECT_NE(std::memchr(banner, '\0', sizeof banner), nullptr);

    ub2 charset = 0;
    ASSERT_EQ(OCIAttrGet(c.srv, OCI_HTYPE_SERVER, &charset, nullptr, ZELOCI_ATTR_SERVER_CHARSET_ID, c.err),
              OCI_SUCCESS);
    // 873 is AL32UTF8, the character set of a database that sets none.
    EXPECT_EQ(charset, 873);
    // A one-byte attribute writes one byte.
    ub1 maxlen[2] = {0, 0xEE};
    ASSERT_EQ(OCIAttrGet(c.svc, OCI_HTYPE_SVCCTX, maxlen, nullptr, OCI_ATTR_VARTYPE_MAXLEN_COMPAT, c.err),
              OCI_SUCCESS);
    EXPECT_EQ(maxlen[0], OCI_ATTR_MAXLEN_COMPAT_STANDARD);
    EXPECT_EQ(maxlen[1], 0xEE);

    EXPECT_EQ(exec_ok(c, "SELECT count(*) FROM T"), 0);
    logoff(&c);
}

// One refused attempt: the credentials and alias tried, and the Oracle error number expected.
struct RefusedLogon {
    const char* what;
    const char* user;
    const char* password;
    const char* alias;
    sb4 code;
};

TEST_F(OciLogon, RefusedLogonsGiveOraclesErrorsAndNameNoPassword) {
    make_standard_database();
    // An unknown user and a wrong password give the same 1017, so the answer does not tell whether
    // an account exists. A user without a password gets 1005. Leaving out both asks for external
    // credentials, which this alias does not admit.
    const RefusedLogon cases[] = {
        {"wrong password", "scott", "Wrong-Secret-1", "ORCL", 1017},
        {"password of another case", "scott", "TIGER", "ORCL", 1017},
        {"unknown user", "nobody", "Wrong-Secret-2", "ORCL", 1017},
        {"user name that is no identifier", "sc'ott", "Wrong-Secret-3", "ORCL", 1017},
        {"no password", "scott", "", "ORCL", 1005},
        {"no user", "", "Wrong-Secret-4", "ORCL", 1017},
        {"unknown alias", "scott", "tiger", "NOSUCHDB", 12154},
        {"external credentials not admitted", "", "", "ORCL", 1017},
    };
    for (const RefusedLogon& r : cases) {
        Connection c;
        EXPECT_EQ(logon(&c, r.user, r.password, r.alias), OCI_ERROR) << r.what;
        EXPECT_EQ(error_code(c.err), r.code) << r.what;
        std::string text = error_text(c.err);
        EXPECT_EQ(text.back(), '\n') << r.what;
        // An empty password has to be left out, because searching for an empty string succeeds at
        // position 0 and the check would fail.
        if (*r.password) {
            EXPECT_EQ(text.find(r.password), std::string::npos) << r.what << ": " << text;
        }
        // A refused logon still leaves its environment behind, and freeing that releases the other
        // handles.
        EXPECT_EQ(OCIHandleFree(c.env, OCI_HTYPE_ENV), OCI_SUCCESS);
    }
    // User names fold to upper case, as Oracle's do.
    Connection c;
    // The alias folds as well, but the password does not: "TIGER" was refused above.
    ASSERT_EQ(logon(&c, "SCOTT", "tiger", "orcl"), OCI_SUCCESS) << error_text(c.err);
    logoff(&c);
}

TEST_F(OciLogon, ErrorTextsAreOraclesForTheLogonErrors) {
    make_standard_database();
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "lion", "ORCL"), OCI_ERROR);
    // The whole text is compared, including the newline that ends each message.
    EXPECT_EQ(error_text(c.err), "ORA-01017: invalid username/password; logon denied\n");
    OCIHandleFree(c.env, OCI_HTYPE_ENV);
    ASSERT_EQ(logon(&c, "scott", "tiger", "ELSEWHERE"), OCI_ERROR);
    EXPECT_EQ(error_text(c.err), "ORA-12154: TNS:could not resolve the connect identifier specified\n");
    OCIHandleFree(c.env, OCI_HTYPE_ENV);
}

TEST_F(OciLogon, ExternalCredentialsNeedAnAdmittingAliasAndARegisteredOsUser) {
    // Two conditions must hold, and each failing database breaks one. The "strange" one is opened
    // by an admitting alias but registers another operating system user; the "closed" one
    // registers the right user behind an alias without the external option.
    std::string open_db = make_database("open");
    add_external_user(open_db, "ops$me", current_os_user());
    std::string strange_db = make_database("strange");
    add_external_user(strange_db, "ops$other", current_os_user() + "-not");
    std::string closed_db = make_database("closed");
    add_external_user(closed_db, "ops$me", current_os_user());
    add_user(closed_db, "scott", "tiger");
    write_aliases("OPEN external = " + open_db + "\nSTRANGE external = " + strange_db + "\nCLOSED = " + closed_db +
                  "\n");
    struct Case {
        const char* alias;
        sword status;
    } cases[] = {{"OPEN", OCI_SUCCESS}, {"STRANGE", OCI_ERROR}, {"CLOSED", OCI_ERROR}};
    for (const Case& k : cases) {
        Connection c;
        // An empty user and password together ask for external credentials.
        ASSERT_EQ(logon(&c, "", "", k.alias), k.status) << k.alias << ": " << error_text(c.err);
        if (k.status == OCI_SUCCESS) {
            // Creating a table shows that the session works under the account found for the
            // operating system user.
            exec_ok(c, "CREATE TABLE MINE(X INTEGER)");
            logoff(&c);
        } else {
            EXPECT_EQ(error_code(c.err), 1017) << k.alias;
            OCIHandleFree(c.env, OCI_HTYPE_ENV);
        }
    }
    // An external account has no password to guess.
    Connection c;
    // The alias and the operating system user would both qualify here, but naming the account with
    // a password takes the password route, and that is refused.
    EXPECT_EQ(logon(&c, "ops$me", "anything", "OPEN"), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 1017);
    OCIHandleFree(c.env, OCI_HTYPE_ENV);
}

TEST_F(OciLogon, ConnectIdentifiersResolveOnlyThroughTheAliasFile) {
    std::string dir = make_database("db");
    add_user(dir, "scott", "tiger");
    // Each case supplies a whole alias file and one identifier. In a descriptor, SERVICE_NAME is
    // what gets looked up as the alias, so orcl finds ORCL. The default option decides for an
    // empty identifier, not the order of the lines: the entry X comes first and is passed over.
    struct Case {
        const char* what;
        std::string aliases;
        std::string connect_id;
        sword status;
    } cases[] = {
        {"alias in other letter case", "Orcl = " + dir + "\n", "oRcL", OCI_SUCCESS},
        {"blanks around the identifier", "ORCL = " + dir + "\n", "  ORCL ", OCI_SUCCESS},
        {"default entry for an empty identifier", "X = /nowhere\nORCL default = " + dir + "\n", "", OCI_SUCCESS},
        {"no default entry", "ORCL = " + dir + "\n", "", OCI_ERROR},
        {"relative directory", "ORCL = db\n", "ORCL", OCI_SUCCESS},
        {"descriptor naming a service",
         "ORCL = " + dir + "\n", "(DESCRIPTION=(ADDRESS=(HOST=h))(CONNECT_DATA=(SERVICE_NAME = orcl)))", OCI_SUCCESS},
        {"descriptor naming an unknown service", "ORCL = " + dir + "\n",
         "(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=OTHER)))", OCI_ERROR},
        {"commented-out alias", "# ORCL = " + dir + "\n", "ORCL", OCI_ERROR},
        {"a directory path is no identifier", "ORCL = " + dir + "\n", dir, OCI_ERROR},
        {"unknown option", "ORCL shared = " + dir + "\n", "ORCL", OCI_ERROR},
    };
    for (const Case& k : cases) {
        // The file is replaced in every round, and the next logon must go by the new content.
        write_aliases(k.aliases);
        Connection c;
        EXPECT_EQ(logon(&c, "scott", "tiger", k.connect_id), k.status) << k.what << ": " << error_text(c.err);
        // Every failure gives the same 12154, including a line with an unknown option, which
        // therefore defines no alias at all.
        if (k.status == OCI_ERROR) {
            EXPECT_EQ(error_code(c.err), 12154) << k.what;
        }
        // This also ends the sessions that did log on, without a separate logoff.
        OCIHandleFree(c.env, OCI_HTYPE_ENV);
    }
}

TEST_F(OciLogon, AnAliasToADirectoryWithoutDatabaseIsNotAvailableAndMakesNone) {
    write_aliases("GHOST = " + root_ + "/ghost\n");
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "GHOST"), OCI_ERROR);
    // The alias resolves, so this is not 12154: 1034 says that no database was found at its
    // target.
    EXPECT_EQ(error_code(c.err), 1034);
    OCIHandleFree(c.env, OCI_HTYPE_ENV);
    EXPECT_EQ(read_file(root_ + "/ghost/system.db"), "");
    // A nonzero answer from access means that the directory is still missing. A logon must not
    // create a database as a side effect of a mistyped path.
    EXPECT_NE(access((root_ + "/ghost").c_str(), F_OK), 0);
}

TEST_F(OciLogon, PasswordExpiryWarningIsSuccessWithInformation) {
    make_standard_database();
    set_setting(db_dir_, "password_expiry_days", "7");
    Connection c;
    // OCI_SUCCESS_WITH_INFO is not OCI_SUCCESS, so code that compares with OCI_SUCCESS alone would
    // take this good logon for a failure.
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS_WITH_INFO) << error_text(c.err);
    EXPECT_EQ(c.warning, "ORA-28002: the password will expire within 7 days\n");
    // The logon is done and the session works.
    EXPECT_EQ(exec_ok(c, "SELECT 41 + 1"), 42);
    logoff(&c);
}

TEST_F(OciLogon, DatabaseSettingsDecideReleaseCharacterSetAndStringSize) {
    make_standard_database();
    // Settings are made before the logon that is to report them.
    set_setting(db_dir_, "server_release", "11.2.0.4.0");
    set_setting(db_dir_, "charset", "utf8");
    set_setting(db_dir_, "max_string_size", "extended");
    setenv("ZELOCI_SERVER_RELEASE", "23.4.0.0.0", 1);  // the database's own setting wins
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    // The third part starts at bit 12 and the fourth at bit 8, so 11.2.0.4.0 packs to 0x0B200400.
    // The 23.4 from the environment variable must not appear.
    EXPECT_EQ(c.release, (11u << 24) | (2u << 20) | (4u << 8));
    ub2 charset = 0;
    ASSERT_EQ(OCIAttrGet(c.srv, OCI_HTYPE_SERVER, &charset, nullptr, ZELOCI_ATTR_SERVER_CHARSET_ID, c.err),
              OCI_SUCCESS);
    // The id 871 is UTF8; the setting was given in lower case and is still recognised.
    EXPECT_EQ(charset, 871);
    ub1 maxlen = 0;
    ASSERT_EQ(OCIAttrGet(c.svc, OCI_HTYPE_SVCCTX, &maxlen, nullptr, OCI_ATTR_VARTYPE_MAXLEN_COMPAT, c.err),
              OCI_SUCCESS);
    EXPECT_EQ(maxlen, OCI_ATTR_MAXLEN_COMPAT_EXTENDED);
    logoff(&c);
}

TEST_F(OciLogon, ServerReleaseKnobServesDatabasesThatSetNone) {
    make_standard_database();
    // With no release stored in the database, the variable decides. For example, 8.1.7 packs to
    // 0x08107000. A value that is no version falls back to 19.3 and does not stop the logon.
    struct Case {
        const char* setting;
        ub4 packed;
    } cases[] = {{"12.1", (12u << 24) | (1u << 20)},
                 {"8.1.7", (8u << 24) | (1u << 20) | (7u << 12)},
                 {"bogus", (19u << 24) | (3u << 20)}};
    for (const Case& k : cases) {
        // The variable is changed between logons of one process, so each logon must read it
        // afresh.
        setenv("ZELOCI_SERVER_RELEASE", k.setting, 1);
        Connection c;
        ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
        EXPECT_EQ(c.release, k.packed) << k.setting;
        logoff(&c);
    }
}

TEST_F(OciLogon, AdminRefusesWhatWouldMakeABrokenDatabase) {
    std::string dir = make_database("db");
    // Each case has one fault, and the database itself is valid unless the case is about that.
    // AL16UTF16 is a character set the client knows by name, yet it is refused as a database
    // setting.
    struct Case {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"init", dir}, ""},                                   // already a database
        {{"user", dir, "scott"}, ""},                          // no password
        {{"user", dir, "scott"}, "\n"},                        // empty password
        {{"user", dir, "1scott"}, "pw\n"},                     // not an identifier
        {{"user", dir, "main"}, "pw\n"},                       // reserved name
        {{"user", root_ + "/none", "scott"}, "pw\n"},          // no database
        {{"set", dir, "server_release", "19.x"}, ""},
        {{"set", dir, "charset", "AL16UTF16"}, ""},
        {{"set", dir, "max_string_size", "HUGE"}, ""},
        {{"set", dir, "password_expiry_days", "-1"}, ""},
        {{"set", dir, "colour", "blue"}, ""},
        {{"user", dir, "scott", "--external"}, ""},            // usage
    };
    for (const Case& k : cases) {
        // The real admin program is run. The password goes in as input and not among the
        // arguments.
        std::vector<std::string> argv = {admin_path()};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        // Any nonzero exit status counts as a refusal; the message text is not checked.
        EXPECT_NE(run_program(argv, k.input), 0) << k.args[0] << " " << k.args.back();
    }
}

// The handles are made by hand here because the logon helper leaves no room for checks between its
// steps.
TEST_F(OciLogon, SessionBeginNeedsAnAttachedServerAndOnlyOnce) {
    make_standard_database();
    Connection c;
    ASSERT_EQ(OCIEnvCreate(&c.env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
    OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.ses), OCI_HTYPE_SESSION, 0, nullptr);
    // Lengths are given in bytes, 5 for each of the two names, without a terminator.
    OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME, c.err);
    OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, c.err);
    OCIAttrSet(c.svc, OCI_HTYPE_SVCCTX, c.srv, 0, OCI_ATTR_SERVER, c.err);
    // The service context has a server handle, but that handle is not attached yet, which gives
    // 24327.
    EXPECT_EQ(OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 24327);
    ASSERT_EQ(OCIServerAttach(c.srv, c.err, reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT), OCI_SUCCESS);
    // Attaching twice is refused with 24309, and the first attachment stays usable for the steps
    // below.
    EXPECT_EQ(OCIServerAttach(c.srv, c.err, reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 24309);
    // The failed attempt wiped the password: it must be given again.
    EXPECT_EQ(OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 1005);
    // Only the password is set again. The user name survived the failed attempts, as the
    // successful logon below shows.
    OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, c.err);
    ASSERT_EQ(OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS) << error_text(c.err);
    // A second begin on the live session is refused with 24313, and the session remains for logoff
    // to end.
    EXPECT_EQ(OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 24313);
    logoff(&c);
}

TEST_F(OciLogon, LogoffCanBeRepeatedAndCallsAfterItAreNotLoggedOn) {
    make_standard_database();
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    ASSERT_EQ(OCISessionEnd(c.svc, c.err, c.ses, OCI_DEFAULT), OCI_SUCCESS);
    // Ending a session that has already ended counts as success, so clean-up code may repeat it.
    EXPECT_EQ(OCISessionEnd(c.svc, c.err, c.ses, OCI_DEFAULT), OCI_SUCCESS);
    // The server is still attached at this point, so the error is 1012, not logged on. After the
    // detach below it becomes 3114, not connected.
    EXPECT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 1012);
    ASSERT_EQ(OCIServerDetach(c.srv, c.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCIServerDetach(c.srv, c.err, OCI_DEFAULT), OCI_SUCCESS);
    ub4 release = 0;
    EXPECT_EQ(OCIServerRelease(c.svc, c.err, nullptr, 0, OCI_HTYPE_SVCCTX, &release), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 3114);
    // The same handles log on again.
    ASSERT_EQ(OCIServerAttach(c.srv, c.err, reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT), OCI_SUCCESS);
    // The alias was given again in the attach and the password is given here; the user name is
    // still held by the session handle.
    OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, c.err);
    ASSERT_EQ(OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(exec_ok(c, "SELECT count(*) FROM T"), 0);
    logoff(&c);
}

TEST_F(OciLogon, FreeingTheEnvironmentOfALiveSessionRollsItBack) {
    make_standard_database();
    Connection a;
    ASSERT_EQ(logon(&a, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(a.err);
    // The insert is left uncommitted so that there is something to roll back.
    exec_ok(a, "INSERT INTO T VALUES (1)");
    // No session end or detach comes first. Afterwards every handle in this connection is gone, so
    // it must not be passed to logoff.
    ASSERT_EQ(OCIHandleFree(a.env, OCI_HTYPE_ENV), OCI_SUCCESS);

    Connection b;
    ASSERT_EQ(logon(&b, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(b.err);
    // A count of 0 shows that the insert was rolled back and not committed.
    EXPECT_EQ(exec_ok(b, "SELECT count(*) FROM T"), 0);
    // Its write lock went with it.
    exec_ok(b, "INSERT INTO T VALUES (2)");
    ASSERT_EQ(OCITransCommit(b.svc, b.err, OCI_DEFAULT), OCI_SUCCESS);
    logoff(&b);
}

TEST_F(OciLogon, EachAccountIsASchemaAndOtherSchemasAreQualified) {
    make_standard_database();
    add_user(db_dir_, "adams", "wood");
    Connection scott;
    ASSERT_EQ(logon(&scott, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(scott.err);
    // The insert is committed so that the second session, opened below, can see the row.
    exec_ok(scott, "INSERT INTO T VALUES (7)");
    ASSERT_EQ(OCITransCommit(scott.svc, scott.err, OCI_DEFAULT), OCI_SUCCESS);
    Connection adams;
    ASSERT_EQ(logon(&adams, "adams", "wood", "ORCL"), OCI_SUCCESS) << error_text(adams.err);
    // SCOTT already has a table T, so creating another works only because each account has its own
    // schema.
    exec_ok(adams, "CREATE TABLE T(N INTEGER)");
    // The unqualified name finds the new empty table of ADAMS, while SCOTT.T below reaches the row
    // with 7.
    EXPECT_EQ(exec_ok(adams, "SELECT count(*) FROM T"), 0);
    EXPECT_EQ(exec_ok(adams, "SELECT N FROM SCOTT.T"), 7);
    logoff(&adams);
    logoff(&scott);
}

}  // namespace
}  // namespace ocitest
