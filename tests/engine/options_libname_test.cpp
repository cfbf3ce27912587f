// Libname options as a user writes them: parsed by ZELGATE's parser through
// the engine's parse call-back, validated and defaulted by the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/libname_options.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "tests/support/host_fixture.h"

namespace {

// Statuses are compared as text so that a mismatch prints hex digits; the cast keeps the bit
// pattern of a negative status.
std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

// Copies the number from the start of the value block. The entry must be a number that has a
// value; nothing here checks that.
int32_t number_of(const OptionEntry* e) {
    int32_t n = 0;
    std::memcpy(&n, e->value, sizeof n);
    return n;
}

// Tests choose between two depths: assign() runs the whole assignment including cross-checks and
// defaults, while parse() stops after the engine's validation, so cleared entries can be seen
// before a default refills them.
class LibnameOptionsTest : public HostTest {
protected:
    void SetUp() override { start_engine(/*no_client=*/true); }
    // The library was created with a pointer to the engine, so it is released before the base
    // class tears down.
    void TearDown() override {
        suite_library_free(&library);
        HostTest::TearDown();
    }

    // Returns the first failing status of the assignment. READ_ISOLATION_LEVEL=SERIALIZABLE alone
    // fails here for lack of a unique connection, though parse() accepts the same text.
    Status assign(const std::string& text) {
        suite_library_free(&library);
        return suite_library_assign(&engine, "MYLIB", text, &library);
    }
    // Context 0 is an ordinary libname; kOptionContextPassThroughConnect switches on the stricter
    // rules for a pass-through CONNECT. A new library is created on each call, so nothing is left
    // over from an earlier text.
    Status parse(const std::string& text, int32_t context = 0) {
        suite_library_free(&library);
        Status s = suite_library_create(&engine, "MYLIB", &library);
        if (s != 0) return s;
        return suite_library_parse(&library, text, context);
    }
    // Points into the current library's table, so fetch it again after assign() or parse() has
    // replaced the library.
    OptionEntry* lib(int index) { return &library.options->engine_table[index]; }

    SuiteLibrary library;
};

TEST_F(LibnameOptionsTest, UserTextKeepsWhatTheUserWroteAndDefaultsTheRest) {
    ASSERT_EQ(assign("USER=scott PASSWORD=\"x;y\" PATH=local BUFFSIZE=500 SQL_FUNCTIONS=ALL"), 0);
    EXPECT_EQ(library.options->engine_count, kLibnameOptionCount);
    for (int i : {kLibUser, kLibPassword, kLibPath, kLibBuffsize, kLibSqlFunctions}) {
        SCOPED_TRACE(lib(i)->names[0]);
        EXPECT_EQ(lib(i)->has_value, 1);
        EXPECT_EQ(lib(i)->user_given, 1);
        EXPECT_EQ(lib(i)->defaulted, 0);
    }
    // Written as scott and matched against SCOTT, so this check does not tell which letter case is
    // stored.
    EXPECT_TRUE(option_is(lib(kLibUser), "SCOTT"));
    // The quotes protect the semicolon and are not part of the value.
    EXPECT_TRUE(option_is(lib(kLibPassword), "x;y"));
    EXPECT_EQ(number_of(lib(kLibBuffsize)), 500);
    EXPECT_TRUE(option_is(lib(kLibSqlFunctions), "ALL"));
    // Not written: defaulted, not user-given.
    EXPECT_EQ(lib(kLibInsertbuff)->has_value, 1);
    EXPECT_EQ(lib(kLibInsertbuff)->defaulted, 1);
    EXPECT_EQ(lib(kLibInsertbuff)->user_given, 0);
    EXPECT_EQ(number_of(lib(kLibInsertbuff)), 10);
}

struct DefaultCase {
    int index;
    // Kept apart from defaulted because the two can differ: SQL_FUNCTIONS ends with defaulted 1
    // but no value.
    uint8_t has_value;
    uint16_t defaulted;
    const char* text;  // NULL: a number, or no text at all
    int32_t number;
};

TEST_F(LibnameOptionsTest, DefaultsOfEveryEntry) {
    // Three outcomes occur. Most entries have a value and are marked defaulted, SQL_FUNCTIONS is
    // marked defaulted without a value, and entries such as PRESERVE_COMMENTS and DB_OBJECTS get
    // neither flag. An empty string here is a real empty text, while nullptr with has_value 0
    // means no text.
    const DefaultCase cases[] = {
        {kLibUser, 1, 1, "", 0},
        {kLibPassword, 1, 1, "", 0},
        {kLibPath, 1, 1, "", 0},
        {kLibBuffsize, 1, 1, nullptr, 250},
        {kLibInsertbuff, 1, 1, nullptr, 10},
        {kLibUpdatebuff, 1, 1, nullptr, 1},
        {kLibLockwait, 1, 1, "YES", 0},
        {kLibOrUpdNowhere, 1, 1, "YES", 0},
        {kLibSchema, 1, 1, "", 0},
        {kLibDblink, 1, 1, "", 0},
        {kLibPreserveComments, 0, 0, nullptr, 0},
        {kLibReadIsolationLevel, 1, 1, "READCOMMITTED", 0},
        {kLibUpdateIsolationLevel, 1, 1, "READCOMMITTED", 0},
        {kLibShowSynonyms, 1, 1, "NO", 0},
        {kLibOrThreads, 1, 1, nullptr, 3},
        {kLibSqlFunctions, 0, 1, nullptr, 0},
        {kLibOrEnableInterrupt, 1, 1, "NO", 0},
        {kLibDbserverMaxBytes, 0, 0, nullptr, 0},
        {kLibDbclientMaxBytes, 0, 0, nullptr, 0},
        {kLibAdjustByteSemanticColumnLengths, 1, 1, "NO", 0},
        {kLibAdjustNcharColumnLengths, 1, 1, "YES", 0},
        {kLibDbLengthSemanticsByte, 1, 1, "YES", 0},
        {kLibDbObjects, 0, 0, nullptr, 0},
        {kLibDbserverEncodingFixed, 0, 0, nullptr, 0},
        {kLibDbclientEncodingFixed, 0, 0, nullptr, 0},
        {kLibOrBinaryDouble, 1, 1, "YES", 0},
        {kLibReadbuffMemorysize, 1, 1, nullptr, 100},
        {kLibMaxStringSize, 1, 1, "NONE", 0},
        {kLibOrBindNumberToBinaryDouble, 1, 1, "NO", 0},
        {kLibBlDefaultDir, 0, 0, nullptr, 0},
    };
    // Stops the build when an option is added to the table without a row here. It compares counts
    // only, so a duplicated row would hide a missing one.
    static_assert(sizeof cases / sizeof cases[0] == kLibnameOptionCount);
    ASSERT_EQ(assign(""), 0);
    for (const DefaultCase& c : cases) {
        const OptionEntry* e = lib(c.index);
        SCOPED_TRACE(e->names[0]);
        EXPECT_EQ(e->has_value, c.has_value);
        EXPECT_EQ(e->defaulted, c.defaulted);
        EXPECT_EQ(e->user_given, 0);
        ASSERT_NE(e->value, nullptr) << "every entry gets a value";
        EXPECT_EQ(e->value->next, nullptr);
        // A number entry without a value must not be read as a number; it goes on to the branches
        // below, where the text is expected to be null.
        if (e->kind == kOptionKindNumber && c.has_value != 0) {
            EXPECT_EQ(number_of(e), c.number);
        } else if (c.text != nullptr) {
            // An empty default still has storage: the pointer is set, the length is 0 and the size
            // is 1 for the terminator.
            ASSERT_NE(e->value->given.text, nullptr);
            EXPECT_EQ(std::string(e->value->given.text), c.text);
            EXPECT_EQ(e->value->given.length, static_cast<int32_t>(std::strlen(c.text)));
            EXPECT_EQ(e->value->given.size, e->value->given.length + 1);
            // The text must come from the library's own pool, so that it shares the library's
            // lifetime.
            EXPECT_EQ(e->value->given.pool, library.pool);
        } else {
            EXPECT_EQ(e->value->given.text, nullptr);
        }
    }
}

TEST_F(LibnameOptionsTest, TableCarriesNamesKindsFlagsKeywordsAndMessages) {
    ASSERT_EQ(parse(""), 0);
    // PASSWORD is the fifth of six names, not the first, so code that shows names[0] prints PWD
    // for this entry.
    const OptionEntry* password = lib(kLibPassword);
    ASSERT_EQ(password->name_count, 6);
    EXPECT_STREQ(password->names[0], "PWD");
    EXPECT_STREQ(password->names[4], "PASSWORD");
    EXPECT_EQ(password->kind, kOptionKindCredential);
    EXPECT_EQ(password->flags, 0x20021u);
    EXPECT_EQ(password->message_ids[0], message_id(578, 1099));
    EXPECT_EQ(password->message_ids[2], message_id(578, 1101));
    const OptionEntry* objects = lib(kLibDbObjects);
    // The keyword list is read by position, so both its length and its last word are pinned.
    ASSERT_EQ(objects->keyword_count, 5);
    EXPECT_STREQ(objects->keywords[4], "PUBLIC_SYNONYMS");
    EXPECT_EQ(objects->flags, 0x42u);
    EXPECT_EQ(lib(kLibMaxStringSize)->keyword_count, 3);
    EXPECT_EQ(lib(kLibOrThreads)->message_ids[0], 0u);
    EXPECT_EQ(lib(kLibOrBindNumberToBinaryDouble)->flags, 0x60001u);
    EXPECT_EQ(lib(kLibBuffsize)->kind, kOptionKindNumber);
    EXPECT_EQ(lib(kLibLockwait)->kind, kOptionKindSwitch);
    EXPECT_EQ(lib(kLibSchema)->kind, kOptionKindText);
    EXPECT_EQ(lib(kLibSchema)->name_count, 1);
}

struct SwitchCase {
    const char* written;
    bool yes;
};

TEST_F(LibnameOptionsTest, SwitchCountsAsYesOnlyForTheWholeWordInAnyCase) {
    // YE and YESS bracket the word, ruling out a prefix match in either direction. Quotes around
    // the word make no difference.
    const SwitchCase cases[] = {{"YES", true},  {"yes", true},   {"Yes", true}, {"'yes'", true},
                                {"YE", false},  {"YESS", false}, {"NO", false}, {"Y", false}};
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.written);
        // Words other than YES are accepted by the assignment, YESS included; they simply do not
        // count as yes.
        ASSERT_EQ(assign(std::string("LOCKWAIT=") + c.written), 0);
        EXPECT_EQ(option_is(lib(kLibLockwait), "YES"), c.yes);
        // A word that does not count as yes is still the user's, so the default YES must not
        // replace it.
        EXPECT_EQ(lib(kLibLockwait)->user_given, 1);
    }
}

struct IsolationCase {
    const char* text;
    Status status;
    int cleared;  // the entry left without a value, or -1
};

// Uses parse() because assign() would also apply the connection rule and refuse SERIALIZABLE for
// reading. In the last row both levels are bad, and the read level is the one cleared.
TEST_F(LibnameOptionsTest, IsolationLevelsTakeOnlyTheirTwoWords) {
    const IsolationCase cases[] = {
        {"READ_ISOLATION_LEVEL=serializable", 0, -1},
        {"READ_ISOLATION_LEVEL=ReadCommitted", 0, -1},
        {"READ_ISOLATION_LEVEL=SERIAL", kStatusOptionValueRefused, kLibReadIsolationLevel},
        {"UPDATE_ISOLATION_LEVEL=SERIALIZABLE", 0, -1},
        {"UPDATE_ISOLATION_LEVEL=READ", kStatusOptionValueRefused, kLibUpdateIsolationLevel},
        {"READ_ISOLATION_LEVEL=X UPDATE_ISOLATION_LEVEL=Y", kStatusOptionValueRefused, kLibReadIsolationLevel},
    };
    for (const IsolationCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(parse(c.text)), hex(c.status));
        if (c.cleared >= 0) {
            EXPECT_EQ(lib(c.cleared)->has_value, 0);
        }
    }
}

TEST_F(LibnameOptionsTest, RefusedValueIsNotRefusedAgainByASecondValidation) {
    // The refusal clears has_value, and that is what keeps the next validation from judging the
    // same word again.
    ASSERT_EQ(hex(parse("READ_ISOLATION_LEVEL=SERIAL")), hex(kStatusOptionValueRefused));
    EXPECT_EQ(lib(kLibReadIsolationLevel)->has_value, 0);
    // Calls the suite directly because the parse() helper would free this library and start a new
    // one, losing the state under test.
    EXPECT_EQ(suite_library_parse(&library, "USER=scott"), 0);
    EXPECT_EQ(suite_library_defaults(&library), 0);
    EXPECT_TRUE(option_is(lib(kLibReadIsolationLevel), "READCOMMITTED")) << "the refused value gave way to the default";
    EXPECT_EQ(lib(kLibReadIsolationLevel)->defaulted, 1);
}

struct SqlFunctionsCase {
    const char* written;   // the value as the user writes it (quoted where it has blanks)
    Status status;
    // Null for refused cases; the loop leaves such a case before comparing texts.
    const char* squeezed;  // the value afterwards, when accepted
};

TEST_F(LibnameOptionsTest, SqlFunctionsForms) {
    // The strings sit on each side of the two limits: 8 characters pass and 9 fail for the
    // library, 32 pass and 33 fail for the member.
    const std::string lib8 = "ABCDEFGH", lib9 = "ABCDEFGHI";
    const std::string mem32(32, 'M'), mem33(33, 'M');
    // The case array keeps c_str() pointers into these strings, so they must be named variables
    // that live until the loop ends.
    const std::string ok_lib8 = "EXTERNAL_APPEND=" + lib8 + ".F";
    const std::string bad_lib9 = "EXTERNAL_APPEND=" + lib9 + ".F";
    const std::string ok_mem32 = "EXTERNAL_REPLACE=L." + mem32;
    const std::string bad_mem33 = "EXTERNAL_REPLACE=L." + mem33;
    // Only the EXTERNAL_ forms lose their blanks: a quoted ALL with blanks around it is refused.
    // The accepted texts keep the letter case the user wrote, and both a library and a member are
    // required after the equals sign.
    const SqlFunctionsCase cases[] = {
        {"ALL", 0, "ALL"},
        {"all", 0, "all"},
        {"ALLX", kStatusOptionValueRefused, nullptr},
        {"AL", kStatusOptionValueRefused, nullptr},
        {"NONE", kStatusOptionValueRefused, nullptr},
        {"EXTERNAL_APPEND=MYLIB.MYFUNCS", 0, "EXTERNAL_APPEND=MYLIB.MYFUNCS"},
        {"external_replace=mylib.f", 0, "external_replace=mylib.f"},
        {ok_lib8.c_str(), 0, ok_lib8.c_str()},
        {bad_lib9.c_str(), kStatusOptionValueRefused, nullptr},
        {ok_mem32.c_str(), 0, ok_mem32.c_str()},
        {bad_mem33.c_str(), kStatusOptionValueRefused, nullptr},
        {"EXTERNAL_REPLACE=MYLIB", kStatusOptionValueRefused, nullptr},
        {"EXTERNAL_REPLACE", kStatusOptionValueRefused, nullptr},
        {"EXTERNAL=MYLIB.F", kStatusOptionValueRefused, nullptr},
        {"\"EXTERNAL_REPLACE = MYLIB . F\"", 0, "EXTERNAL_REPLACE=MYLIB.F"},
        {"\" ALL \"", kStatusOptionValueRefused, nullptr},
    };
    for (const SqlFunctionsCase& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(hex(parse(std::string("SQL_FUNCTIONS=") + c.written)), hex(c.status));
        const OptionEntry* e = lib(kLibSqlFunctions);
        if (c.status != 0) {
            EXPECT_EQ(e->has_value, 0);
            continue;
        }
        // Built from pointer and length, so a length left at its value before the squeeze would
        // fail the comparison.
        EXPECT_EQ(std::string(e->value->given.text, static_cast<size_t>(e->value->given.length)), c.squeezed);
        // The copy for the DBMS must be squeezed in step with the given text, or the two sides
        // would disagree about the value.
        EXPECT_EQ(std::string(e->value->dbms.text, static_cast<size_t>(e->value->dbms.length)), c.squeezed);
        // Squeezing shortens the text, so the terminator must move with it: "EXTERNAL_REPLACE =
        // MYLIB . F" has 28 characters and becomes 24, which puts the terminator at index 24.
        EXPECT_EQ(e->value->given.text[e->value->given.length], '\0');
    }
}

TEST_F(LibnameOptionsTest, PassThroughConnectRefusesTheFirstOptionItDoesNotTake) {
    const char* const refused[] = {"SCHEMA=s",        "DBLINK=d",         "INSERTBUFF=5",
                                   "UPDATEBUFF=5",    "LOCKWAIT=NO",      "OR_UPD_NOWHERE=NO",
                                   "READ_ISOLATION_LEVEL=SERIALIZABLE", "UPDATE_ISOLATION_LEVEL=SERIALIZABLE",
                                   "SHOW_SYNONYMS=YES"};
    // Runs parallel to refused: position i here is the entry that text i writes. Add to both lists
    // in the same order, since the loop takes its bound from refused alone.
    const int indexes[] = {kLibSchema,       kLibDblink,   kLibInsertbuff,        kLibUpdatebuff,
                           kLibLockwait,     kLibOrUpdNowhere, kLibReadIsolationLevel, kLibUpdateIsolationLevel,
                           kLibShowSynonyms};
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        SCOPED_TRACE(refused[i]);
        EXPECT_EQ(hex(parse(std::string("USER=u ") + refused[i], kOptionContextPassThroughConnect)),
                  hex(kStatusOptionNotAllowed));
        // Only the offending entry is cleared; USER, written before it, keeps its value.
        EXPECT_EQ(lib(indexes[i])->has_value, 0);
        EXPECT_EQ(lib(kLibUser)->has_value, 1);
    }
    // DBLINK is written first, yet SCHEMA is the one cleared: the rule follows its own fixed
    // order, not the user's, and stops at the first hit.
    EXPECT_EQ(hex(parse("DBLINK=d SCHEMA=s", kOptionContextPassThroughConnect)), hex(kStatusOptionNotAllowed));
    EXPECT_EQ(lib(kLibSchema)->has_value, 0) << "SCHEMA is tested first";
    EXPECT_EQ(lib(kLibDblink)->has_value, 1) << "DBLINK stays given";

    // These options are permitted in a pass-through CONNECT, and PRESERVE_COMMENTS has its use
    // there, which is why the log must stay empty.
    EXPECT_EQ(parse("USER=u PASSWORD=p PATH=x BUFFSIZE=10 PRESERVE_COMMENTS=YES", kOptionContextPassThroughConnect),
              0);
    EXPECT_TRUE(host_log_lines(host).empty()) << "no warning for PRESERVE_COMMENTS in a pass-through CONNECT";
    // BAD breaks two rules at once. The status tells which ran first: the value check would have
    // given kStatusOptionValueRefused.
    EXPECT_EQ(hex(parse("READ_ISOLATION_LEVEL=BAD", kOptionContextPassThroughConnect)),
              hex(kStatusOptionNotAllowed))
        << "the pass-through rule comes before the value checks";
}

TEST_F(LibnameOptionsTest, PreserveCommentsOutsidePassThroughIsWarnedAtOnce) {
    // The second text uses the short name in lower case; the warning must still show
    // PRESERVE_COMMENTS.
    for (const char* text : {"PRESERVE_COMMENTS=YES", "preserve=yes"}) {
        SCOPED_TRACE(text);
        // Log lines accumulate in the host, so without this the second pass would find two
        // warnings.
        host_clear_sinks(host);
        ASSERT_EQ(assign(text), 0);
        EXPECT_EQ(host_log_lines(host),
                  std::vector<std::string>{
                      "WARNING: Option PRESERVE_COMMENTS is used only in a pass-through CONNECT; it is ignored."});
        // Ignored means having no effect: the entry is not cleared, unlike a refused value.
        EXPECT_EQ(lib(kLibPreserveComments)->has_value, 1);
    }
    host_clear_sinks(host);
    ASSERT_EQ(assign("USER=u"), 0);
    EXPECT_TRUE(host_log_lines(host).empty());
    EXPECT_EQ(lib(kLibPreserveComments)->has_value, 0) << "not given: no value after the defaults";
}

struct TraceCase {
    const char* name;
    TraceSettings trace;
    // Whether the two warnings are expected; the clearing of SCHEMA and DBLINK is expected in
    // either case.
    bool lines;
};

TEST_F(LibnameOptionsTest, TemporaryTablesIgnoreSchemaAndDblinkTracedUnderTheDbmsCallByteOnly) {
    TraceSettings dbms{}, others{};
    dbms.dbms_call = 1;
    // Sets each byte of the settings and then takes back dbms_call alone. Any other trace byte
    // that wrongly produced the lines would therefore be caught, including bytes this test does
    // not name.
    std::memset(&others, 1, sizeof others);
    others.dbms_call = 0;
    const TraceCase cases[] = {{"dbms call", dbms, true}, {"all but dbms call", others, false}};
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_set_trace(host, c.trace);
        host_clear_sinks(host);
        // Succeeds although both options are dropped: the conflict is only traced, never returned
        // as a status.
        ASSERT_EQ(assign("TEMP_TABLES=YES SCHEMA=app DBLINK=remote"), 0);
        for (int i : {kLibSchema, kLibDblink}) {
            EXPECT_EQ(lib(i)->has_value, 1) << "defaulted again after the rule cleared it";
            EXPECT_EQ(lib(i)->defaulted, 1);
            // Length 0 shows that the user's app or remote is gone and the empty default has taken
            // its place.
            EXPECT_EQ(lib(i)->value->given.length, 0);
        }
        std::vector<std::string> expected;
        if (c.lines)
            expected = {"ORACLE: Warning:SCHEMA= Libname option is being ignored",
                        "ORACLE: Warning:DBLINK= Libname option is being ignored"};
        // The order is part of the check: SCHEMA is reported before DBLINK, and an empty list
        // proves silence in the other case.
        EXPECT_EQ(host_trace_lines(host), expected);
    }
    host_set_trace(host, dbms);
    host_clear_sinks(host);
    // Writing TEMP_TABLES is not enough to trigger the rule; with NO the schema stays and nothing
    // is traced, even with the trace byte on.
    ASSERT_EQ(assign("TEMP_TABLES=NO SCHEMA=app"), 0);
    EXPECT_TRUE(option_is(lib(kLibSchema), "app"));
    EXPECT_TRUE(host_trace_lines(host).empty());
}

struct CrossCheckCase {
    const char* text;
    Status status;
};

TEST_F(LibnameOptionsTest, ConnectionSharingCrossChecksStopBeforeDefaults) {
    // Leaving CONNECTION out counts as sharing. The row with both SERIALIZABLE and
    // READ_LOCK_TYPE=ROW breaks two rules and gets the isolation status, so that check comes
    // before the row lock check. UPDATE_ISOLATION_LEVEL is not bound to a unique connection.
    const CrossCheckCase cases[] = {
        {"COMMIT_CONTROL=DBMS", kStatusNeedsUniqueConnection},
        {"COMMIT_CONTROL=dbms CONNECTION=SHARED", kStatusNeedsUniqueConnection},
        {"COMMIT_CONTROL=DBMS CONNECTION=UNIQUE", 0},
        {"COMMIT_CONTROL=ZEL", 0},
        {"READ_ISOLATION_LEVEL=SERIALIZABLE", kStatusSerializableNeedsUnique},
        {"READ_ISOLATION_LEVEL=SERIALIZABLE CONNECTION=unique", 0},
        {"READ_ISOLATION_LEVEL=SERIALIZABLE READ_LOCK_TYPE=ROW", kStatusSerializableNeedsUnique},
        {"READ_LOCK_TYPE=ROW", kStatusRowLockNeedsUnique},
        {"READ_LOCK_TYPE=ROW CONNECTION=UNIQUE", 0},
        {"READ_LOCK_TYPE=NOLOCK", 0},
        {"UPDATE_ISOLATION_LEVEL=SERIALIZABLE", 0},
    };
    for (const CrossCheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(assign(c.text)), hex(c.status));
        // INSERTBUFF serves as the probe because no case writes it and it has a default, so a
        // value there can only come from the defaults step.
        EXPECT_EQ(lib(kLibInsertbuff)->has_value, c.status == 0 ? 1 : 0) << "defaults only after the checks pass";
    }
}

// ---------------------------------------------------------------------------
// The engine's side alone, against a vector of the test's own whose parser
// stores exactly what a case needs: transcoding failures and pools without
// memory.
// ---------------------------------------------------------------------------

// A pool whose Nth allocation fails.
class CountingPool {
public:
    CountingPool() {
        // The host pool is a pair of plain function pointers, so static members are installed and
        // owner leads them back to this object.
        hook_.base.alloc = &CountingPool::alloc;
        hook_.base.free = &CountingPool::free;
        hook_.owner = this;
    }
    // A copy would carry an owner pointer to the original object, so its allocations would be
    // counted and kept there.
    CountingPool(const CountingPool&) = delete;
    CountingPool& operator=(const CountingPool&) = delete;
    // The pointer goes into this object, so the object must outlive its use by the code under
    // test.
    HostPool* pool() { return &hook_.base; }
    // Position of the allocation to fail, counted from 1. The counter is raised before the
    // comparison, so 0 never matches.
    int64_t fail_at = 0;  // 0 never
    int64_t allocations = 0;

private:
    struct Hook {
        HostPool base;  // first, so the pool's address is the hook's
        CountingPool* owner;
    };
    static void* alloc(HostPool* p, size_t size, uint32_t) {
        // Valid because base is the first member of Hook, which gives both the same address.
        CountingPool* c = reinterpret_cast<Hook*>(p)->owner;
        // The failing call is counted too, so exactly one allocation fails and later ones succeed
        // again.
        if (++c->allocations == c->fail_at) return nullptr;
        // make_unique value-initializes the array, so the blocks come back filled with zeros.
        c->blocks_.push_back(std::make_unique<char[]>(size));
        return c->blocks_.back().get();
    }
    // Does nothing, because blocks_ owns the memory until the pool is destroyed. Values can thus
    // be inspected after the engine has released them.
    static void free(HostPool*, void*, int64_t, uint32_t) {}
    Hook hook_{};
    std::vector<std::unique_ptr<char[]>> blocks_;
};

struct FakeParse {
    // Static because the parser is reached through a plain function pointer and cannot be given an
    // object. run() fills it before the engine calls parse().
    static inline std::string sql_functions;
    static Status parse(OptionParseRequest* request) {
        // Writes straight into the request's table, so the table must exist by the time the parser
        // is called.
        OptionEntry& e = request->table[kLibSqlFunctions];
        // Static so that the value outlives the call. There is one block only, and the next parse
        // overwrites it.
        static OptionValue value;
        value = OptionValue{};
        // The text points into sql_functions without a copy, so that string must stay unchanged
        // while the value is in use. The size adds 1 for the terminator that data() provides.
        value.given = OptionText{static_cast<int32_t>(sql_functions.size()),
                                 static_cast<int32_t>(sql_functions.size()) + 1, sql_functions.data(), nullptr};
        // Both sides start out as the same text, as though no conversion were needed; the tests
        // then watch what the engine makes of the DBMS side.
        value.dbms = value.given;
        e.value = &value;
        e.has_value = 1;
        e.user_given = 1;
        return 0;
    }
};

// A test calls start_host() first, then make_vector(), then run(), and reads the outcome through
// dbms(). The engine's parse runs against a bare vector, with the fake parser in its slot and the
// counting pool behind the option set.
class LibnameEngineSideTest : public HostTest {
protected:
    void make_vector() {
        vector.assign(kEngineVectorBytes, 0);
        // The handle points into the vector's storage, so the vector must not be resized
        // afterwards without calling make_vector() again.
        handle = engine_handle_of(vector.data());
        engine_set_slot(handle, kSlotGateParseOptions, reinterpret_cast<void*>(&FakeParse::parse));
        // Takes the encoding from config, so a test must set host_encoding before it calls
        // make_vector().
        engine_set_word32(handle, kPropertyDbmsEncoding, static_cast<uint32_t>(config.host_encoding));
    }
    Status run(const std::string& sql_functions) {
        FakeParse::sql_functions = sql_functions;
        // Each run begins with an empty option set. The blocks of the previous one remain with the
        // pool, which is not reset, so allocations keep counting across runs.
        set = OptionSet{};
        set.pool = pool.pool();
        OptionParseRequest request{};
        request.option_set = &set;
        return parse_libname_options(&request, &set, handle);
    }
    // Needs a table and a value, so call it only after a run() that succeeded.
    std::string dbms() const {
        const OptionValue* v = set.engine_table[kLibSqlFunctions].value;
        return std::string(v->dbms.text, static_cast<size_t>(v->dbms.length));
    }

    std::vector<uint8_t> vector;
    EngineHandle handle = nullptr;
    CountingPool pool;
    OptionSet set{};
};

struct TranscodeCase {
    const char* name;
    int32_t host_encoding;
    Status failure;
    Status status;
};

TEST_F(LibnameEngineSideTest, SqlFunctionsTranscodeFailureFallsBackOnlyInMultiByteAndNotForMemory) {
    const Status other_failure = status_from_bits(0x8000081Eu);
    // A conversion failure is forgiven only for a multi-byte encoding, where the DBMS text falls
    // back to the squeezed text. Running out of memory is an error even there, and it comes back
    // as kStatusKeywordTranscode, not as kStatusOutOfMemory.
    const TranscodeCase cases[] = {
        {"multi-byte, conversion failure", kEncodingShiftJis, other_failure, 0},
        {"multi-byte, no memory", kEncodingShiftJis, kStatusOutOfMemory, kStatusKeywordTranscode},
        {"single-byte, conversion failure", kEncodingWindows1252, other_failure, kStatusKeywordTranscode},
        {"single-byte, no memory", kEncodingWindows1252, kStatusOutOfMemory, kStatusKeywordTranscode},
    };
    for (const TranscodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        config = HostConfig{};
        config.host_encoding = c.host_encoding;
        // Fails the first conversion. The configuration is complete before start_host(), and each
        // case gets a host of its own.
        config.transcode_fail_at = 1;
        config.transcode_fail_status = c.failure;
        start_host();
        make_vector();
        // The blanks matter: only a text that had to be squeezed is converted again, so without
        // them the planted failure would never be reached.
        EXPECT_EQ(hex(run("EXTERNAL_APPEND = LIB . MEM")), hex(c.status));
        if (c.status == 0) {
            EXPECT_EQ(dbms(), "EXTERNAL_APPEND=LIB.MEM");
        }
        // Exactly one attempt is made, so the fallback does not try the conversion a second time.
        EXPECT_EQ(host_counters(host).transcodes, 1);
        host_destroy(host);
        host = nullptr;
    }
}

TEST_F(LibnameEngineSideTest, SqlFunctionsWithoutBlanksIsNotTranscodedAgain) {
    start_host();
    make_vector();
    // Nothing was removed from the text, so the DBMS copy from the parser is still right and no
    // conversion is spent on it.
    EXPECT_EQ(run("EXTERNAL_APPEND=LIB.MEM"), 0);
    EXPECT_EQ(host_counters(host).transcodes, 0);
}

TEST_F(LibnameEngineSideTest, NoMemoryForTheTableOrAValue) {
    start_host();
    // Calls the defaults directly without a parse, so the option set arrives with no table and the
    // function must allocate one first.
    set = OptionSet{};
    set.pool = pool.pool();
    pool.fail_at = 1;
    EXPECT_EQ(hex(libname_option_defaults(&set)), hex(kStatusOutOfMemory));
    // With the first allocation refused, the set must be left without a table pointer.
    EXPECT_EQ(set.engine_table, nullptr);

    // The table, USER, PASSWORD and PATH (a value and a text each), BUFFSIZE
    // (a value); INSERTBUFF's value is the ninth allocation.
    CountingPool second;
    set = OptionSet{};
    set.pool = second.pool();
    // Tied to the order of the entries and to the blocks each one takes: 1 + 3 * 2 + 1 = 8
    // allocations succeed before this one. A new default ahead of INSERTBUFF moves the number.
    second.fail_at = 9;
    EXPECT_EQ(hex(libname_option_defaults(&set)), hex(kStatusOutOfMemory));
    ASSERT_NE(set.engine_table, nullptr);
    EXPECT_EQ(set.engine_table[kLibPath].has_value, 1) << "entries before keep their defaults";
    EXPECT_EQ(set.engine_table[kLibBuffsize].has_value, 1);
    // The flag must not be set before the value exists, or a reader would follow an entry with
    // nothing behind it.
    EXPECT_EQ(set.engine_table[kLibInsertbuff].has_value, 0);
}

}  // namespace
