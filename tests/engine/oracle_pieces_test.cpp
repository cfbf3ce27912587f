// The pieces of whole-query statements that the engine writes into
// ZELGATE's SqlPiece: qualified table names, column names, constants,
// function forms, hints and post-statement options, CREATE words.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/describe.h"
#include "engine/read/oracle_pieces.h"
#include "tests/engine/generated_sql_fixture.h"

namespace gensql {
namespace {

// Closes the expected text of the date, time and datetime constants: it supplies the language
// argument and the final parenthesis, so the strings in ConstantPieces stop right after the
// format's closing quote. The argument fixes the language of month names, so OCT is read the same
// under any session language.
constexpr char kNls[] = ",'NLS_DATE_LANGUAGE=American')";

// Every helper fetches an engine function by slot number and function type, calls it with a
// SqlPiece and hands back its status, so a test reads its answer from two places: the status and
// the counted text in the piece. Tests follow one order: open() with the options under test, then
// piece() with the request flags, then the call, then text_of(). A piece is taken afresh after
// each open().
class OraclePiecesTest : public GeneratedSqlTest {
protected:
    void SetUp() override {
        GeneratedSqlTest::SetUp();
        // Both option strings are empty at the start; a test that needs library or data set
        // options calls open() again with its own.
        open("", "");
    }

    // The name goes down as pointer and length, so the length argument, not a terminator, tells
    // the engine where it ends. That is what lets tests pass names padded with blanks or filled to
    // an exact size.
    Status qualified(const std::string& name, SqlPiece* p) {
        return slot<OrdjqtbFn>(kSlotOrdjqtb)(connection_context(), name.data(), static_cast<int32_t>(name.size()), p);
    }
    // Column look-up starts from the node, not from the connection context that qualified() uses.
    // The test of a null node therefore has to call the slot directly.
    Status column(const std::string& name, SqlPiece* p) {
        return slot<OrdjnamFn>(kSlotOrdjnam)(&node_, name.data(), static_cast<int32_t>(name.size()), p);
    }
    // The six constant slots share this signature, so the slot number alone picks date, time,
    // datetime, day count or one of the two forms in seconds.
    Status value_piece(int n, double value, SqlPiece* p) {
        return slot<PieceValueFn>(n)(connection_context(), value, p);
    }
    // The piece is the sole argument here: the option flags and the presence of a node are settled
    // when piece() builds it.
    Status options_piece(int n, SqlPiece* p) { return slot<PieceOptionsFn>(n)(p); }
    // The separate name fields are counted text, so the string is cut at the length field and an
    // empty name shows up as length 0.
    static std::string field(const SqlPieceName& name) { return std::string(name.text, name.length); }
};

// ---------------------------------------------------------------------------
// Qualified table names
// ---------------------------------------------------------------------------

TEST_F(OraclePiecesTest, QualifiedNamesOfTheNodesTable) {
    // Schema and link are settled separately. In the row where the data set wins, SCHEMA=DS
    // replaces the library's LS while the link still comes from the library, which gives DS.T@LL.
    // Quoting is read from the library alone: the same word among the data set options leaves S.T
    // bare.
    const struct {
        const char* what;
        const char* libname;
        const char* dataset;
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {"schema and link", "", "SCHEMA=S DBLINK=L", 0, "S.T@L"},
        {"the link left out", "", "SCHEMA=S DBLINK=L", kPieceRequestNoLink, "S.T"},
        {"library quotes every part", "QUOTE_TABLE_NAMES=YES", "SCHEMA=S DBLINK=L", 0, "\"S\".\"T\"@\"L\""},
        {"the data set's quoting plays no part", "", "SCHEMA=S QUOTE_TABLE_NAMES=YES", 0, "S.T"},
        {"library schema and link", "SCHEMA=LS DBLINK=LL", "", 0, "LS.T@LL"},
        {"data set wins", "SCHEMA=LS DBLINK=LL", "SCHEMA=DS", 0, "DS.T@LL"},
        {"no schema, no link", "", "", 0, "T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening for every row keeps the options of one row from reaching the next.
        open(c.libname, c.dataset);
        SqlPiece* p = piece(c.flags);
        ASSERT_EQ(hex(qualified("T", p)), hex(0));
        EXPECT_EQ(text_of(*p), c.expected);
    }
    // Asks for at least one trace line over the whole loop, not for one per case.
    EXPECT_FALSE(traces_with("ORACLE: ordjqtb()").empty());
}

// With no node the schema and link are taken from the option list, matched without regard to
// letter case, and the library fills what the list leaves open. Here FIRST is read and then
// replaced by SECOND, and the empty schema gives way to LIBS, hence LIBS.T@SECOND.
TEST_F(OraclePiecesTest, WithoutANodeTheOptionListGivesSchemaAndLinkAndTheLaterEntryWins) {
    open("SCHEMA=LIBS DBLINK=LIBL", "");
    std::vector<SqlPieceOption> options(4);
    // The name field has a fixed size, so it is filled with blanks first and the name is copied
    // over them without its terminator. Only the pointer to the value is stored; string literals
    // outlive the call, a temporary would not.
    auto set = [&](int i, const char* name, const char* value) {
        std::memset(options[i].name, ' ', sizeof options[i].name);
        std::memcpy(options[i].name, name, std::strlen(name));
        options[i].value = value;
    };
    set(0, "DBLINK", "FIRST");
    set(1, "schema", "");
    set(2, "ORHINTS", "x");
    set(3, "dblink", "SECOND");
    SqlPiece* p = piece(0, 0, /*with_node=*/false);
    p->options = options.data();
    p->option_count = 4;
    ASSERT_EQ(hex(qualified("T", p)), hex(0));
    EXPECT_EQ(text_of(*p), "LIBS.T@SECOND") << "an empty SCHEMA falls back to the library's";
    // The used mark means that the entry was recognised, not that its value won: the overridden
    // DBLINK and the empty schema are marked too. ORHINTS means nothing to this function and stays
    // unmarked.
    EXPECT_EQ(options[0].used, 1);
    EXPECT_EQ(options[1].used, 1);
    EXPECT_EQ(options[2].used, 0);
    EXPECT_EQ(options[3].used, 1);

    // NUL-padded names count as well; no entry at all takes the library's.
    open("SCHEMA=LIBS", "");
    // The braces zero the whole name field, so DBLINK is followed by NULs here where the list
    // above had blanks.
    SqlPieceOption nul_padded{};
    std::memcpy(nul_padded.name, "DBLINK", 6);
    nul_padded.value = "NL";
    p = piece(0, 0, false);
    p->options = &nul_padded;
    p->option_count = 1;
    ASSERT_EQ(qualified("T", p), 0);
    EXPECT_EQ(text_of(*p), "LIBS.T@NL");
}

// Only an explicit QUOTE_TABLE_NAMES=NO changes the case of the fields: scott becomes SCOTT. With
// YES, and with the option left out, the names are copied as given.
TEST_F(OraclePiecesTest, TheSeparateNameFieldsAreUpperCasedWhenTheLibraryDoesNotQuote) {
    const struct {
        const char* libname;
        const char* schema;
        const char* table;
        const char* link;
    } cases[] = {
        {"QUOTE_TABLE_NAMES=NO", "SCOTT", "EMP", "LNK"},
        {"QUOTE_TABLE_NAMES=YES", "scott", "emp", "lnk"},
        {"", "scott", "emp", "lnk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.libname);
        open(c.libname, "SCHEMA=scott DBLINK=lnk");
        // Two requests at once: the fields are filled, and the link is dropped from the text but
        // not from its field.
        SqlPiece* p = piece(kPieceRequestNameFields | kPieceRequestNoLink);
        ASSERT_EQ(qualified("emp", p), 0);
        EXPECT_EQ(field(p->schema), c.schema);
        EXPECT_EQ(field(p->table), c.table);
        EXPECT_EQ(field(p->link), c.link) << "the link is copied even when the text leaves it out";
    }
    open("", "");
    SqlPiece* p = piece(kPieceRequestNameFields);
    // A stale length is planted so that the zero checked below must come from the engine clearing
    // the field when there is no schema.
    p->schema.length = 7;
    ASSERT_EQ(qualified("T", p), 0);
    EXPECT_EQ(p->schema.length, 0);
    EXPECT_EQ(p->link.length, 0);
}

// Probes the exact limit. A bare name of kSqlPieceTextBytes just fits. Quoting adds two
// characters, so a name one byte shorter comes out one byte too long, is refused and leaves the
// length at 0.
TEST_F(OraclePiecesTest, ANameThatDoesNotFitThePieceIsRefused) {
    SqlPiece* p = piece();
    ASSERT_EQ(qualified(std::string(kSqlPieceTextBytes, 'N'), p), 0);
    EXPECT_EQ(p->length, kSqlPieceTextBytes);
    open("QUOTE_TABLE_NAMES=YES", "");
    p = piece();
    EXPECT_EQ(hex(qualified(std::string(kSqlPieceTextBytes - 1, 'N'), p)), hex(kResultNotPassedDown));
    EXPECT_EQ(p->length, 0);
    // The library still quotes at this point. The name is one byte longer than a name field holds,
    // which has to be refused once the fields are requested.
    p = piece(kPieceRequestNameFields);
    EXPECT_EQ(hex(qualified(std::string(kSqlPieceNameBytes + 1, 'N'), p)), hex(kResultNotPassedDown));
}

// ---------------------------------------------------------------------------
// Column names
// ---------------------------------------------------------------------------

TEST_F(OraclePiecesTest, ColumnNamesAreFoundBySuiteNameFirstThenByOracleName) {
    // Longer than the run of L's that the case below looks up, so that case is found only if a
    // shorter given name can match the beginning of a long Oracle name. The suite name LONGONE
    // offers no other way to it.
    const std::string long_name(40, 'L');
    // ENAME is on purpose both the Oracle name of the first column and the suite name of the
    // second. Looking up "ename" must give "X_ENAME", which proves that suite names are tried
    // first; "x_ename" is no suite name and is found in the second pass. Letter case and trailing
    // blanks do not count.
    set_columns({{"ENAME", kOracleTypeVarchar2, true, 20, 0, "NAME"},
                 {"X_ENAME", kOracleTypeVarchar2, true, 20, 0, "ENAME"},
                 {long_name, kOracleTypeVarchar2, true, 20, 0, "LONGONE"}});
    const struct {
        const char* given;
        Status status;
        std::string expected;
    } cases[] = {
        {"ename", 0, "\"X_ENAME\""},
        {"ENAME   ", 0, "\"X_ENAME\""},
        {"Name", 0, "\"ENAME\""},
        {"x_ename", 0, "\"X_ENAME\""},
        {"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", 0, "\"" + long_name + "\""},
        {"NOPE", kResultNoSuchColumn, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        SqlPiece* p = piece();
        // With 99 left in the length, the empty text expected for NOPE shows that a failed look-up
        // clears the piece.
        p->length = 99;
        EXPECT_EQ(hex(column(c.given, p)), hex(c.status));
        EXPECT_EQ(text_of(*p), c.expected);
    }
    // The flag is set straight on the table state, without mapping any output columns. The name
    // then comes back without the double quotes seen in the loop.
    state_.flags |= kTableOutputMapped;
    SqlPiece* p = piece();
    ASSERT_EQ(column("NAME", p), 0);
    EXPECT_EQ(text_of(*p), "ENAME") << "output-mapped columns without KEEP_NAMES";
    // A missing node is answered with the same status as an unknown name.
    EXPECT_EQ(hex(slot<OrdjnamFn>(kSlotOrdjnam)(nullptr, "A", 1, p)), hex(kResultNoSuchColumn));
}

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

TEST_F(OraclePiecesTest, ConstantPieces) {
    // Dates count days and datetimes count seconds from 1 January 1960, so 12345 is 19 October
    // 1993, and 47103 is 13*3600 + 5*60 + 3, or 13:05:03. A fraction of a second needs
    // TO_TIMESTAMP, which the engine does not write for Oracle 8, and a day count with a fraction
    // is refused. Ten fraction digits in an interval have a status of their own.
    const struct {
        const char* what;
        int slot;
        double value;
        bool oracle8;
        Status status;
        std::string expected;
    } cases[] = {
        {"date", kSlotOrdjdat, 12345, false, 0, std::string("TO_DATE('19OCT1993','DDMONYYYY'") + kNls},
        {"date with a fraction", kSlotOrdjdat, 12345.5, false, kResultNotPassedDown, ""},
        {"time", kSlotOrdjtim, 47103, false, 0, std::string("TO_DATE('13:05:03','HH24:MI:SS'") + kNls},
        {"time with a fraction", kSlotOrdjtim, 47103.5, false, 0,
         std::string("TO_TIMESTAMP('13:05:03.5','HH24:MI:SS.FF'") + kNls},
        {"time with a fraction on Oracle 8", kSlotOrdjtim, 47103.5, true, kResultNotPassedDown, "<kept>"},
        {"datetime", kSlotOrdjdtm, 12345.0 * 86400 + 47103, false, 0,
         std::string("TO_DATE('  19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS'") + kNls},
        {"datetime with a fraction on Oracle 8", kSlotOrdjdtm, 12345.0 * 86400 + 0.5, true, kResultNotPassedDown,
         "<kept>"},
        {"day count", kSlotOrdjdin, 12345, false, 0, "12345"},
        {"day count with a fraction", kSlotOrdjdin, 1.5, false, kResultNotPassedDown, "<kept>"},
        {"time as seconds", kSlotOrdjtin, 3600, false, 0, "NUMTODSINTERVAL(3600,'SECOND')"},
        {"datetime as seconds", kSlotOrdjdtn, 0.5, false, 0, "NUMTODSINTERVAL(0.5,'SECOND')"},
        {"ten fraction digits", kSlotOrdjtin, 1.1234567891, false, kStatusFractionBeyondNine, "<kept>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in both directions for every row, so a row for Oracle 8 does not affect the rows
        // after it.
        oracle8(c.oracle8);
        SqlPiece* p = piece();
        // The marker shows what a refused call does to the piece. A date with a fraction empties
        // it, while the other refusals leave it as it was; callers cannot rely on one behaviour
        // for all slots.
        std::memcpy(p->text, "<kept>", 6);
        p->length = 6;
        EXPECT_EQ(hex(value_piece(c.slot, c.value, p)), hex(c.status));
        EXPECT_EQ(text_of(*p), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

class FunctionPiecesTest : public OraclePiecesTest {
protected:
    // Builds a small function map and hangs it into function_map_. The base set-up has to run
    // first, since it also opens the connection the calls go through.
    void SetUp() override {
        OraclePiecesTest::SetUp();
        struct Row {
            const char* suite;
            const char* oracle;
            int32_t identity;
        };
        // The Oracle text alone cannot tell these rows apart: LOG10 and LOG2 both say LOG, and
        // nine rows say EXTRACT. The identity number is what separates them. ABS carries 0 and
        // gets no special form.
        const Row rows[] = {{"ABS", "ABS", 0},         {"LOG10", "LOG", 11},        {"LOG2", "LOG", 12},
                            {"TRANSLATE", "TRANSLATE", 22}, {"DAY", "EXTRACT", 30},   {"MONTH", "EXTRACT", 31},
                            {"YEAR", "EXTRACT", 32},   {"HOUR", "EXTRACT", 33},     {"MINUTE", "EXTRACT", 34},
                            {"SECOND", "EXTRACT", 35}, {"DTEXTDAY", "EXTRACT", 36}, {"DTEXTMONTH", "EXTRACT", 37},
                            {"DTEXTYEAR", "EXTRACT", 38}, {"DATE", "TRUNC(SYSDATE)", 40},
                            {"TODAY", "TRUNC(SYSDATE)", 41}};
        // Rows are created zeroed and at their final count, because names are copied without a
        // terminator and function_map_ later keeps a pointer into this storage.
        rows_.assign(sizeof rows / sizeof rows[0], SqlFunctionMapRow{});
        for (size_t i = 0; i < rows_.size(); ++i) {
            std::memcpy(rows_[i].suite_name, rows[i].suite, std::strlen(rows[i].suite));
            rows_[i].suite_length = static_cast<int32_t>(std::strlen(rows[i].suite));
            std::memcpy(rows_[i].oracle_text, rows[i].oracle, std::strlen(rows[i].oracle));
            rows_[i].oracle_length = static_cast<int32_t>(std::strlen(rows[i].oracle));
            rows_[i].identity = rows[i].identity;
            // Remembers the row index, which is what the engine expects in map_row; tests can then
            // name a function instead of counting rows.
            by_name_[rows[i].suite] = static_cast<int32_t>(i);
        }
        // The map borrows the vector's storage, so rows_ must not be resized after this.
        function_map_.rows = rows_.data();
        function_map_.row_count = static_cast<int32_t>(rows_.size());
    }

    // The call record with its arguments after it, as ZELGATE lays it out.
    struct Call {
        FunctionCall call;
        // Callers may pass at most five arguments; the longest case here has four.
        FunctionCallArgument arguments[5];
    };
    // Runs one function call and turns the result into text. An empty string and "<untouched>" are
    // different answers: the first means the engine reported length 0, the second that it never
    // set a length.
    Status call(const std::string& function, const std::vector<std::string>& arguments, std::string* out,
                int32_t size = 2048) {
        Call c{};
        c.call.argument_count = static_cast<int32_t>(arguments.size());
        // at() throws for a function that has no row in the map, so a new case needs its row in
        // SetUp first.
        c.call.map_row = by_name_.at(function);
        // The buffer gets exactly the announced size and a known fill, so that a stray write can
        // be seen. One byte is kept even for a size of zero or less, while the engine is still
        // told the size as given.
        output_.assign(static_cast<size_t>(size > 0 ? size : 1), '#');
        c.call.output = output_.data();
        c.call.output_size = size;
        // A negative start value is one the engine does not report itself; 0 would not do, since
        // it is a real answer for ABS.
        c.call.output_length = -7;
        for (size_t i = 0; i < arguments.size(); ++i)
            c.arguments[i] = FunctionCallArgument{arguments[i].data(), static_cast<int32_t>(arguments[i].size()), 0};
        Status s = slot<OripfncFn>(kSlotOripfnc)(connection_context(), &c.call);
        *out = c.call.output_length >= 0 ? std::string(output_.data(), static_cast<size_t>(c.call.output_length))
                                         : "<untouched>";
        return s;
    }

    std::vector<SqlFunctionMapRow> rows_;
    std::map<std::string, int32_t> by_name_;
    // A member rather than a local, so a test can inspect the whole buffer once call() has
    // returned.
    std::string output_;
};

TEST_F(FunctionPiecesTest, TheEngineWritesTheOracleFormOfItsSpecialFunctions) {
    // TRANSLATE takes exactly three arguments and swaps the last two: 'ab','xy' becomes 'xy',
    // 'ab'. Both lists must be equally long, so 'a' against 'xy' is refused. The forms written
    // here end in a blank. ABS, DATE and TODAY succeed with length 0, the sign that the engine has
    // no special form for them.
    const struct {
        const char* function;
        std::vector<std::string> arguments;
        Status status;
        const char* expected;
    } cases[] = {
        {"LOG10", {"\"X\""}, 0, "LOG(10,\"X\") "},
        {"LOG2", {"\"X\""}, 0, "LOG(2,\"X\") "},
        {"TRANSLATE", {"\"S\"", "'ab'", "'xy'"}, 0, "TRANSLATE(\"S\", 'xy', 'ab') "},
        {"TRANSLATE", {"\"S\"", "'a'", "'xy'"}, kResultNotPassedDown, "<untouched>"},
        {"TRANSLATE", {"\"S\"", "'ab'", "'xy'", "'q'"}, kResultNotPassedDown, "<untouched>"},
        {"TRANSLATE", {"\"S\"", "'ab'"}, kResultNotPassedDown, "<untouched>"},
        {"DAY", {"\"D\""}, 0, "EXTRACT(DAY FROM \"D\") "},
        {"DTEXTDAY", {"\"D\""}, 0, "EXTRACT(DAY FROM \"D\") "},
        {"MONTH", {"\"D\""}, 0, "EXTRACT(MONTH FROM \"D\") "},
        {"DTEXTMONTH", {"\"D\""}, 0, "EXTRACT(MONTH FROM \"D\") "},
        {"YEAR", {"\"D\""}, 0, "EXTRACT(YEAR FROM \"D\") "},
        {"DTEXTYEAR", {"\"D\""}, 0, "EXTRACT(YEAR FROM \"D\") "},
        {"HOUR", {"\"T\""}, 0, "EXTRACT(HOUR FROM \"T\") "},
        {"MINUTE", {"\"T\""}, 0, "EXTRACT(MINUTE FROM \"T\") "},
        {"SECOND", {"\"T\""}, 0, "EXTRACT(SECOND FROM \"T\") "},
        {"ABS", {"\"X\""}, 0, ""},
        {"DATE", {}, 0, ""},
        {"TODAY", {}, 0, ""},
        {"LOG10", {}, kResultNotPassedDown, "<untouched>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        std::string out;
        EXPECT_EQ(hex(call(c.function, c.arguments, &out)), hex(c.status));
        EXPECT_EQ(out, c.expected);
    }
    // One line for each of the four TRANSLATE rows, so the trace is written for refused calls as
    // well.
    EXPECT_EQ(traces_with("ORACLE: oripfnc(): ZEL function is TRANSLATE, connection 3").size(), 4u);
}

TEST_F(FunctionPiecesTest, AnOutputOneByteShortOfTheRoomIsRefused) {
    // Room: the map text (LOG, 3) + 512 + the argument (3).
    std::string out;
    // The room is an estimate, not the length of the result: 3 + 512 + 3 = 518 bytes are demanded
    // although the text has only 12 characters. With 517 the call fails before writing anything.
    EXPECT_EQ(hex(call("LOG10", {"\"X\""}, &out, 3 + 512 + 3 - 1)), hex(kResultOutputTooShort));
    EXPECT_EQ(out, "<untouched>");
    EXPECT_EQ(output_, std::string(output_.size(), '#')) << "nothing written";
    EXPECT_EQ(hex(call("LOG10", {"\"X\""}, &out, 3 + 512 + 3)), hex(0));
    EXPECT_EQ(out, "LOG(10,\"X\") ");
}

TEST_F(FunctionPiecesTest, AMapRowOutsideTheMapIsNotPassedDown) {
    Call c{};
    // The first index past the end, and below it -1, cover both sides of the range. The record is
    // built by hand because call() can only name existing rows, and it has no output buffer, so
    // the refusal must come before any writing.
    c.call.map_row = function_map_.row_count;
    c.call.output_size = 2048;
    EXPECT_EQ(hex(slot<OripfncFn>(kSlotOripfnc)(connection_context(), &c.call)), hex(kResultNotPassedDown));
    c.call.map_row = -1;
    EXPECT_EQ(hex(slot<OripfncFn>(kSlotOripfnc)(connection_context(), &c.call)), hex(kResultNotPassedDown));
}

// ---------------------------------------------------------------------------
// Hints and post-statement options
// ---------------------------------------------------------------------------

Status g_default_result = 0;
// Counter and result are globals because the replacement is a plain function without access to the
// fixture; SetUp resets both for each test.
int g_default_calls = 0;
// Takes the place of ZELGATE's default. It empties the piece, so when "old" is gone from a result
// the default has run, and it returns whatever status the test has chosen.
Status counting_default(SqlPiece* piece) {
    ++g_default_calls;
    piece->length = 0;
    return g_default_result;
}

class OptionPiecesTest : public OraclePiecesTest {
protected:
    void SetUp() override {
        OraclePiecesTest::SetUp();
        g_default_calls = 0;
        g_default_result = 0;
        // The tests call open() after this and still count calls, so the replacement has to
        // outlast a reopening.
        interpose(kSlotGateDefaultDatasetSql, reinterpret_cast<void*>(&counting_default));
    }
    // Starts the piece with known text, so a test can tell whether the engine replaced it or left
    // it alone. The text has to fit the piece.
    SqlPiece* piece_with(const std::string& text, uint32_t option_flags, bool with_node = true) {
        SqlPiece* p = piece(0, option_flags, with_node);
        std::memcpy(p->text, text.data(), text.size());
        p->length = static_cast<int32_t>(text.size());
        return p;
    }
    // Marks the options of the table that is open now, so it has to be called after open() and
    // again after each reopening.
    void older_form() { table_.options->flags |= kOptionSetOlderForm; }
};

TEST_F(OptionPiecesTest, WithoutANodeZelgatesDefaultAnswers) {
    // The flags do ask for hints, yet without a node the default's status 77 comes back unchanged
    // and no hint is added.
    SqlPiece* p = piece_with("old", kPieceOptionHints | 0x1, /*with_node=*/false);
    g_default_result = 77;
    EXPECT_EQ(options_piece(kSlotOrdjdso, p), 77);
    EXPECT_EQ(g_default_calls, 1);
    EXPECT_EQ(p->length, 0);
}

TEST_F(OptionPiecesTest, TheOlderFormTakesTheQuotedHintOnly) {
    const char* kNotUsable = "ORACLE:****ORHINTS not specified/specified with other options**** ";
    // In the older form the piece must hold the ORHINTS option and nothing else, and the data set
    // must have a hint too. Blanks around it and letter case are ignored; the quotes are stripped
    // and a blank is put on either side. A refusal leaves the text as it was, and it is traced
    // only when a hint was given but the text does not suit.
    const struct {
        const char* what;
        const char* dataset;
        const char* text;
        uint32_t flags;
        Status status;
        const char* expected;
        bool traced;
    } cases[] = {
        {"the quoted hint", "ORHINTS=x", "ORHINTS='x'", 0x1, 0, " x ", false},
        {"blanks and letter case", "ORHINTS=/*+FULL*/", "   orhints=  '/*+FULL*/'  ", 0x1, 0, " /*+FULL*/ ", false},
        {"with other options", "ORHINTS=x", "ORHINTS='x' SOMEOPT=1", 0x1, kResultOutputTooShort,
         "ORHINTS='x' SOMEOPT=1", true},
        {"without the word", "ORHINTS=x", "HINTS='x'", 0x1, kResultOutputTooShort, "HINTS='x'", true},
        {"no hint given", "", "ORHINTS='x'", 0x1, kResultOutputTooShort, "ORHINTS='x'", false},
        {"no older-form flag", "ORHINTS=x", "ORHINTS='x'", 0x10, 0, "ORHINTS='x'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open("", c.dataset);
        older_form();
        // Empties the trace so that the counts below belong to this row alone.
        host_clear_sinks(host);
        SqlPiece* p = piece_with(c.text, c.flags);
        EXPECT_EQ(hex(options_piece(kSlotOrdjdso, p)), hex(c.status));
        EXPECT_EQ(text_of(*p), c.expected);
        EXPECT_EQ(traces_with("ORACLE: ordjdso_pre94()").size(), 1u);
        EXPECT_EQ(traces_with(kNotUsable).size(), c.traced ? 1u : 0u);
        EXPECT_EQ(g_default_calls, 0) << "the older form does without ZELGATE's default";
    }
}

TEST_F(OptionPiecesTest, HintsAndPostStatementTextsOfTheFirstNode) {
    // The low bits 0x1 and 0x2 make a hint request; kPieceOptionHints without them does nothing,
    // and 0x1 wins over the post-statement flag even without kPieceOptionHints. The default runs
    // first and clears "old", so a row with nothing to add ends with empty text.
    const struct {
        const char* what;
        const char* dataset;
        uint32_t flags;
        const char* expected;
        const char* trace;
    } cases[] = {
        {"hints", "ORHINTS='/*+ FULL(T) */'", kPieceOptionHints | 0x2, " /*+ FULL(T) */ ",
         "ORACLE: Processing hints for 1st node only"},
        {"a hint request without hints", "", kPieceOptionHints | 0x2, "", nullptr},
        {"hint flag alone is no hint request", "ORHINTS=h", kPieceOptionHints, "", nullptr},
        {"post-statement text", "AFTER_STATEMENT='COMMIT'", kPieceOptionPostStatement, " COMMIT ",
         "ORACLE: Processing post_dml_stmt_ops for 1st node only"},
        {"a hint request wins over the post-statement one", "ORHINTS=h AFTER_STATEMENT=a",
         kPieceOptionPostStatement | 0x1, " h ", "ORACLE: Processing hints for 1st node only"},
        {"no post-statement text", "", kPieceOptionPostStatement, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open("", c.dataset);
        host_clear_sinks(host);
        g_default_calls = 0;
        SqlPiece* p = piece_with("old", c.flags);
        EXPECT_EQ(hex(options_piece(kSlotOrdjdso, p)), hex(0));
        EXPECT_EQ(g_default_calls, 1);
        EXPECT_EQ(text_of(*p), c.expected);
        if (c.trace != nullptr) {
            EXPECT_EQ(traces_with(c.trace).size(), 1u);
        }
    }
    open("", "ORHINTS=h");
    // Set only after the loop, whose rows need a default that succeeds. A failing status is
    // returned as it is, although the data set has a hint to add.
    g_default_result = 5;
    SqlPiece* p = piece_with("", kPieceOptionHints | 0x1);
    EXPECT_EQ(options_piece(kSlotOrdjdso, p), 5) << "ZELGATE's failure ends the call";
}

TEST_F(OptionPiecesTest, TheLibrarysPostStatementTextUnlessTheDataSetHasItsOwn) {
    // Four things must hold before the text is replaced: the request flag, a node, a text on the
    // library and none on the data set. If one is missing the call still succeeds and the piece
    // keeps "old".
    const struct {
        const char* what;
        const char* libname;
        const char* dataset;
        uint32_t flags;
        bool with_node;
        const char* expected;
    } cases[] = {
        {"the library's text", "AFTER_STATEMENT='COMMIT WORK'", "", kPieceOptionLibraryPostStatement, true,
         " COMMIT WORK "},
        {"the data set's own wins", "AFTER_STATEMENT=L", "AFTER_STATEMENT=D", kPieceOptionLibraryPostStatement, true,
         "old"},
        {"no request", "AFTER_STATEMENT=L", "", kPieceOptionHints, true, "old"},
        {"no node", "AFTER_STATEMENT=L", "", kPieceOptionLibraryPostStatement, false, "old"},
        {"no library text", "", "", kPieceOptionLibraryPostStatement, true, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.libname, c.dataset);
        host_clear_sinks(host);
        SqlPiece* p = piece_with("old", c.flags, c.with_node);
        EXPECT_EQ(hex(options_piece(kSlotOrdjlno, p)), hex(0));
        EXPECT_EQ(text_of(*p), c.expected);
        // The expected text doubles as the switch: a row that keeps "old" must leave no trace, and
        // any other row leaves one line.
        EXPECT_EQ(traces_with("ORACLE: Processing post_dml_stmt_ops").size(),
                  std::string(c.expected) == "old" ? 0u : 1u);
    }
}

// Based on OraclePiecesTest, so counting_default is not installed and the default that the fixture
// provides answers.
TEST_F(OraclePiecesTest, ZelgatesDefaultTextOfADataSetIsEmpty) {
    open("", "ORHINTS=h AFTER_STATEMENT=a");
    SqlPiece* p = piece(0, kPieceOptionHints | 0x1, /*with_node=*/false);
    std::memcpy(p->text, "old", 3);
    p->length = 3;
    EXPECT_EQ(hex(options_piece(kSlotOrdjdso, p)), hex(0));
    EXPECT_EQ(p->length, 0) << "without a node the stand-in's default answers";
    p = piece(0, kPieceOptionPostStatement);
    ASSERT_EQ(options_piece(kSlotOrdjdso, p), 0);
    EXPECT_EQ(text_of(*p), " a ") << "after the default, the data set's post-statement text";
}

// ---------------------------------------------------------------------------
// CREATE TABLE words
// ---------------------------------------------------------------------------

TEST_F(OraclePiecesTest, CreateTableWords) {
    // Leading and trailing words are requested separately and joined when both are asked for.
    // Without temporary tables the leading part shrinks to CREATE and the trailing part
    // disappears.
    const struct {
        const char* libname;
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {"TEMP_TABLES=YES", kPieceRequestCreateLeading | kPieceRequestCreateTrailing,
         "CREATE GLOBAL TEMPORARY ON COMMIT PRESERVE ROWS "},
        {"TEMP_TABLES=YES", kPieceRequestCreateLeading, "CREATE GLOBAL TEMPORARY"},
        {"TEMP_TABLES=YES", kPieceRequestCreateTrailing, " ON COMMIT PRESERVE ROWS "},
        {"", kPieceRequestCreateLeading | kPieceRequestCreateTrailing, "CREATE"},
        {"TEMP_TABLES=NO", kPieceRequestCreateTrailing, ""},
        {"TEMP_TABLES=YES", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.libname) + " " + std::to_string(c.flags));
        open(c.libname, "");
        SqlPiece* p = piece(c.flags);
        // A stale length shows that the piece is cleared even when no words are requested.
        p->length = 3;
        ASSERT_EQ(slot<CreateTableWordsFn>(kSlotCreateTableWords)(connection_context(), p), 0);
        EXPECT_EQ(text_of(*p), c.expected);
    }
    // The option value is accepted in lower case too.
    open("TEMP_TABLES=yes", "");
    SqlPiece* p = piece(kPieceRequestCreateLeading | kPieceRequestCreateTrailing);
    ASSERT_EQ(slot<CreateTableWordsFn>(kSlotCreateTableWords)(connection_context(), p), 0);
    // The 23 characters of CREATE GLOBAL TEMPORARY plus the 25 of the trailing words with a blank
    // at both ends.
    EXPECT_EQ(p->length, 48);
}

}  // namespace
}  // namespace gensql
