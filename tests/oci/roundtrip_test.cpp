// Values of every type bound, stored and fetched back through the external
// types of the client layer: texts, numbers, the 7-byte DATE, RAW and LOB
// prefixes, timestamps and intervals through descriptors, NULLs by
// indicator, ROWIDs usable in WHERE ROWID = :hv.
#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Gives each test one table, V, with a nullable column per type, so that a test inserts just the
// columns it is about. Descriptors made through descriptor() are recorded here and released
// together.
class OciRoundTrip : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        // Several limits are what the tests probe: CHAR(6 CHAR) counts characters, not bytes,
        // NUMBER(9,2) rounds and leaves seven integer digits, TIMESTAMP(3) rounds the fraction,
        // and RAW(8) refuses ten bytes.
        run_ok(c_,
               "CREATE TABLE V (ID NUMBER(4), VC VARCHAR2(20), CH CHAR(6 CHAR), NUM NUMBER(9,2), BD BINARY_DOUBLE, "
               "D DATE, TS TIMESTAMP(9), TZ TIMESTAMP(3) WITH TIME ZONE, YM INTERVAL YEAR(3) TO MONTH, "
               "DS INTERVAL DAY(3) TO SECOND(6), R RAW(8), CL CLOB, BL BLOB)");
    }
    void TearDown() override {
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    // Allocates a descriptor and records it; the caller does not free it itself. The check is an
    // EXPECT because a fatal ASSERT returns without a value and so does not compile in a function
    // that returns one.
    template <typename T>
    T* descriptor(ub4 type) {
        void* d = nullptr;
        EXPECT_EQ(OCIDescriptorAlloc(c_.env, &d, type, 0, nullptr), OCI_SUCCESS);
        descriptors_.push_back({d, type});
        return static_cast<T*>(d);
    }
    // Call it at the end of the test, before TearDown logs off and the environment behind the
    // descriptors goes away. Clearing the list keeps a second call from freeing them twice.
    void free_descriptors() {
        for (auto [d, type] : descriptors_) EXPECT_EQ(OCIDescriptorFree(d, type), OCI_SUCCESS);
        descriptors_.clear();
    }
    Connection c_;
    // The type is kept beside the pointer because OCIDescriptorFree has to be given the type used
    // for the allocation.
    std::vector<std::pair<void*, ub4>> descriptors_;
};

TEST_F(OciRoundTrip, TextsThroughEveryCharacterType) {
    struct Case {
        const char* what;
        ub2 type;
        std::vector<char> buffer;
        // The size told to the bind. For type 5 it is 32 although the buffer holds 7 bytes: there
        // the value ends at its NUL, and the size is just an upper limit.
        sb4 size;
    };
    // Builds a value with its length in front, 2 bytes for type 9 and 4 for type 94, in the host's
    // byte order. The length counts the text without the prefix: 6 for "héllo", which makes
    // buffers of 8 and 10 bytes.
    auto prefixed = [](const std::string& text, size_t prefix) {
        std::vector<char> b(prefix + text.size());
        if (prefix == 2) {
            ub2 n = static_cast<ub2>(text.size());
            std::memcpy(b.data(), &n, 2);
        } else {
            sb4 n = static_cast<sb4>(text.size());
            std::memcpy(b.data(), &n, 4);
        }
        std::memcpy(b.data() + prefix, text.data(), text.size());
        return b;
    };
    // Five characters but six bytes in UTF-8, so that a mix-up of character and byte counts shows.
    std::string plain = "héllo";
    Case cases[] = {
        {"type 1", SQLT_CHR, std::vector<char>(plain.begin(), plain.end()), static_cast<sb4>(plain.size())},
        {"type 5", SQLT_STR, std::vector<char>(plain.c_str(), plain.c_str() + plain.size() + 1), 32},
        {"type 96", SQLT_AFC, std::vector<char>(plain.begin(), plain.end()), static_cast<sb4>(plain.size())},
        {"type 9", SQLT_VCS, prefixed(plain, 2), static_cast<sb4>(plain.size() + 2)},
        {"type 94", SQLT_LVC, prefixed(plain, 4), static_cast<sb4>(plain.size() + 4)},
    };
    for (int id = 0; id < static_cast<int>(std::size(cases)); ++id) {
        Case& k = cases[id];
        Statement s(c_);
        // The one bind of :T feeds three columns of different types. ID is the index of the case,
        // which lets the second half pick row 0.
        ASSERT_EQ(s.prepare("INSERT INTO V (ID, VC, CH, CL) VALUES (:ID, :T, :T, :T)"), OCI_SUCCESS);
        double number = id;
        ASSERT_EQ(s.bind(":ID", &number, sizeof number, SQLT_FLT), OCI_SUCCESS);
        ASSERT_EQ(s.bind(":T", k.buffer.data(), k.size, k.type), OCI_SUCCESS);
        ASSERT_EQ(s.execute(1), OCI_SUCCESS) << k.what << ": " << s.error_text();
        EXPECT_EQ(query_rows(c_, "SELECT VC, CH, CL FROM V WHERE ID = " + std::to_string(id)),
                  (Rows{{plain, plain + " ", plain}}))
            << k.what << ": CHAR(6) comes blank-padded (5 characters)";
    }
    // Back through each text type.
    Statement s(c_);
    // VC is selected four times because a define serves one position, and each position here gets
    // another external type.
    ASSERT_EQ(s.prepare("SELECT VC, VC, VC, VC, CH FROM V WHERE ID = 0"), OCI_SUCCESS);
    char chr[20], str[20], afc[10], vcs[22], lvc[24];
    ub2 chr_length = 0;
    // Type 1 writes neither a NUL nor padding, so the returned length is the one way to know where
    // the text ends.
    ASSERT_EQ(s.define(1, chr, sizeof chr, SQLT_CHR, nullptr, &chr_length), OCI_SUCCESS);
    ASSERT_EQ(s.define(2, str, sizeof str, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(s.define(3, afc, sizeof afc, SQLT_AFC), OCI_SUCCESS);
    ASSERT_EQ(s.define(4, vcs, sizeof vcs, SQLT_VCS), OCI_SUCCESS);
    ASSERT_EQ(s.define(5, lvc, sizeof lvc, SQLT_LVC), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(std::string(chr, chr_length), plain);
    EXPECT_EQ(std::string(str), plain);
    // Type 96 fills the whole buffer: 6 bytes of text and 4 blanks in the 10 bytes, without a
    // terminator.
    EXPECT_EQ(std::string(afc, sizeof afc), plain + std::string(sizeof afc - plain.size(), ' '));
    ub2 vcs_length;
    // The prefix is copied out rather than read through a cast, since a char array need not be
    // aligned for a ub2.
    std::memcpy(&vcs_length, vcs, 2);
    EXPECT_EQ(std::string(vcs + 2, vcs_length), plain);
    sb4 lvc_length;
    std::memcpy(&lvc_length, lvc, 4);
    // The trailing blank belongs to the value: CH holds five characters padded to six, so the
    // prefix says 7 bytes.
    EXPECT_EQ(std::string(lvc + 4, static_cast<size_t>(lvc_length)), plain + " ");
}

TEST_F(OciRoundTrip, NumbersThroughDoublesIntegersAndTexts) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, NUM, BD) VALUES (1, :N, :B)"), OCI_SUCCESS);
    double num = 1234.567;  // NUMBER(9,2) keeps 1234.57
    double bd = 0.1;
    ASSERT_EQ(s.bind(":N", &num, sizeof num, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":B", &bd, sizeof bd, SQLT_BDOUBLE), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    Statement q(c_);
    // One stored number is read through three types, so that a difference can come only from the
    // conversion on the way out.
    ASSERT_EQ(q.prepare("SELECT NUM, NUM, NUM, BD FROM V"), OCI_SUCCESS);
    double as_double = 0;
    sb4 as_int = 0;
    char as_text[20];
    double bd_out = 0;
    ASSERT_EQ(q.define(1, &as_double, sizeof as_double, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, &as_int, sizeof as_int, SQLT_INT), OCI_SUCCESS);
    ASSERT_EQ(q.define(3, as_text, sizeof as_text, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(q.define(4, &bd_out, sizeof bd_out, SQLT_BDOUBLE), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    // Exact equality is meant: the stored decimal has to become the same nearest double as the
    // literal 1234.57.
    EXPECT_EQ(as_double, 1234.57);
    // The integer is rounded, not cut: 1234.57 gives 1235.
    EXPECT_EQ(as_int, 1235);
    EXPECT_STREQ(as_text, "1234.57");
    // BINARY_DOUBLE is a double at both ends, so 0.1 must come back bit for bit, without the scale
    // that NUM applies.
    EXPECT_EQ(bd_out, 0.1);
    EXPECT_EQ(query_value(c_, "SELECT 0.5 FROM DUAL"), ".5") << "Oracle writes no leading zero";
    // Nine digits with two after the point leave seven before it; 12345678 has eight and is
    // refused rather than cut.
    EXPECT_EQ(run_error(c_, "INSERT INTO V (NUM) VALUES (12345678)"), 1438);
    EXPECT_EQ(run_error(c_, "INSERT INTO V (NUM) VALUES ('12x')"), 1722);
}

TEST_F(OciRoundTrip, DatesThroughTheSevenByteFormAndTexts) {
    // The first two bytes are century and year of the century, each plus 100: 120 and 124 give
    // 2024. Month and day are stored as they are, and hour, minute and second plus 1, so 14, 31,
    // 60 stand for 13:30:59.
    ub1 date[7] = {120, 124, 2, 29, 14, 31, 60};  // 2024-02-29 13:30:59
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, D) VALUES (1, :D)"), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":D", date, 7, SQLT_DAT), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    // The text has two leading blanks that the mask lacks; the conversion has to skip them.
    run_ok(c_, "INSERT INTO V (ID, D) VALUES (2, TO_DATE('  19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS',"
               "'NLS_DATE_LANGUAGE=American'))");
    Statement q(c_);
    ASSERT_EQ(q.prepare("SELECT D, D FROM V ORDER BY ID"), OCI_SUCCESS);
    // Rows are 8 bytes apart while a DATE takes 7, so the spare byte has to be skipped between
    // rows.
    ub1 out[2][8] = {};
    char text[2][16] = {};
    ASSERT_EQ(q.define(1, out[0], 7, SQLT_DAT), OCI_SUCCESS);
    // Sets the stride of 8 for the first column; without it the second date would land at byte 7.
    // It acts on q.last_define, so it has to come before the next define. The text column needs no
    // stride, as its rows are as wide as its value size.
    ASSERT_EQ(OCIDefineArrayOfStruct(q.last_define, q.err, 8, 0, 0, 0), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, text[0], 16, SQLT_STR), OCI_SUCCESS);
    // Zero iterations leave both rows for the array fetch that follows.
    ASSERT_EQ(q.execute(0), OCI_SUCCESS);
    EXPECT_EQ(q.fetch(2), OCI_SUCCESS) << q.error_text();
    EXPECT_EQ(std::memcmp(out[0], date, 7), 0) << "to the second";
    // 1993-10-19 13:05:03 in the same form: 119 - 100 = 19, 193 - 100 = 93, then 10 and 19, and
    // the time plus 1.
    ub1 second[7] = {119, 193, 10, 19, 14, 6, 4};
    EXPECT_EQ(std::memcmp(out[1], second, 7), 0);
    // The default text form shows just the date; the time part is still in the column, as the
    // comparison below proves.
    EXPECT_STREQ(text[0], "29-FEB-24");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM V WHERE D = TO_DATE('29FEB2024:13:30:59','DDMONYYYY:HH24:MI:SS')"), "1");
}

TEST_F(OciRoundTrip, TimestampsWithFractionsThroughDescriptors) {
    // The same descriptor is first the target of the fetch and later the source of the bind.
    auto* in = descriptor<OCIDateTime>(OCI_DTYPE_TIMESTAMP);
    run_ok(c_, "INSERT INTO V (ID, TS, TZ) VALUES (1, TO_TIMESTAMP('01JAN2024:10:11:12.123456789',"
               "'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'), TO_TIMESTAMP('01JAN2024:10:11:12.98765','DDMONYYYY:HH24:MI:SS.FF'))");
    Statement q(c_);
    ASSERT_EQ(q.prepare("SELECT TS, TZ FROM V WHERE ID = 1"), OCI_SUCCESS);
    char tz[3 + 91] = {};
    ub2 tz_length = 0;
    // What is passed is the address of the descriptor pointer and the size of a pointer, not the
    // descriptor itself. The same holds for the bind below.
    ASSERT_EQ(q.define(1, &in, sizeof(void*), SQLT_TIMESTAMP), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, tz, sizeof tz, SQLT_CHR, nullptr, &tz_length), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    sb2 year = 0;
    ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ub4 fraction = 0;
    // The descriptor is opaque, so its parts come out through the two getters. The fraction is in
    // nanoseconds whatever the column's precision.
    ASSERT_EQ(OCIDateTimeGetDate(c_.ses, c_.err, in, &year, &month, &day), OCI_SUCCESS);
    ASSERT_EQ(OCIDateTimeGetTime(c_.ses, c_.err, in, &hour, &minute, &second, &fraction), OCI_SUCCESS);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(hour, 10);
    EXPECT_EQ(minute, 11);
    EXPECT_EQ(second, 12);
    EXPECT_EQ(fraction, 123456789u) << "nine fraction digits kept";
    std::string tz_text(tz, tz_length);
    // The 27 characters end at the sign, which leaves the digits of the zone offset out of the
    // comparison. The fraction .98765 becomes .988.
    EXPECT_EQ(tz_text.substr(0, 27), "01-JAN-24 10.11.12.988 AM +") << "TIMESTAMP(3) rounds the fraction";

    // And back in through a bound descriptor.
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, TS) VALUES (2, :T)"), OCI_SUCCESS);
    // The descriptor still holds the value fetched from row 1, so row 2 gets its timestamp without
    // a text in between.
    ASSERT_EQ(s.bind(":T", &in, sizeof(void*), SQLT_TIMESTAMP), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    // The database compares the two rows itself, so a nanosecond lost on the way out or in would
    // make the count 0.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM V a, V b WHERE a.ID = 1 AND b.ID = 2 AND a.TS = b.TS"), "1");
    free_descriptors();
}

TEST_F(OciRoundTrip, IntervalsThroughDescriptorsAndNumbers) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, YM, DS) VALUES (1, NUMTOYMINTERVAL(:M,'MONTH'), NUMTODSINTERVAL(:S,'SECOND'))"),
              OCI_SUCCESS);
    // 27 months are 2 years and 3 months, and 86401.5 seconds are 1 day and 1.5 seconds, so both
    // values have to be split into several fields.
    double months = -27;
    double seconds = 86401.5;
    ASSERT_EQ(s.bind(":M", &months, sizeof months, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":S", &seconds, sizeof seconds, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    auto* ym = descriptor<OCIInterval>(OCI_DTYPE_INTERVAL_YM);
    auto* ds = descriptor<OCIInterval>(OCI_DTYPE_INTERVAL_DS);
    Statement q(c_);
    // DS is read twice, as a descriptor and as text, to check both forms against one stored value.
    ASSERT_EQ(q.prepare("SELECT YM, DS, DS FROM V"), OCI_SUCCESS);
    char text[32] = {};
    ASSERT_EQ(q.define(1, &ym, sizeof(void*), SQLT_INTERVAL_YM), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, &ds, sizeof(void*), SQLT_INTERVAL_DS), OCI_SUCCESS);
    ASSERT_EQ(q.define(3, text, sizeof text, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    sb4 years = 0, month_part = 0;
    ASSERT_EQ(OCIIntervalGetYearMonth(c_.ses, c_.err, &years, &month_part, ym), OCI_SUCCESS);
    EXPECT_EQ(years, -2) << "every part of a negative interval is negative";
    EXPECT_EQ(month_part, -3);
    sb4 d = 0, h = 0, m = 0, sec = 0, f = 0;
    ASSERT_EQ(OCIIntervalGetDaySecond(c_.ses, c_.err, &d, &h, &m, &sec, &f, ds), OCI_SUCCESS);
    // Half a second comes as 500000000, since the fraction is in nanoseconds even though the
    // column keeps six digits.
    EXPECT_EQ(std::vector<sb4>({d, h, m, sec, f}), std::vector<sb4>({1, 0, 0, 1, 500000000}));
    // The widths come from the column: three day digits from DAY(3) and six fraction digits from
    // SECOND(6).
    EXPECT_STREQ(text, "+001 00:00:01.500000");

    // Text to interval, and an interval descriptor as a bind.
    const char* value = "- 2- 3";
    // The blanks after the sign and the dash are part of the test; the text still means minus 2
    // years and 3 months. The result overwrites the value fetched into ym.
    ASSERT_EQ(OCIIntervalFromText(c_.ses, c_.err, reinterpret_cast<const OraText*>(value), std::strlen(value), ym),
              OCI_SUCCESS);
    ASSERT_EQ(OCIIntervalGetYearMonth(c_.ses, c_.err, &years, &month_part, ym), OCI_SUCCESS);
    EXPECT_EQ(years, -2);
    EXPECT_EQ(month_part, -3);
    Statement key(c_);
    ASSERT_EQ(key.prepare("SELECT count(*) FROM V WHERE YM = :Y"), OCI_SUCCESS);
    // The descriptor now holds the parsed interval, so the row is found only if it equals the -27
    // months stored by number.
    ASSERT_EQ(key.bind(":Y", &ym, sizeof(void*), SQLT_INTERVAL_YM), OCI_SUCCESS);
    double count = 0;
    ASSERT_EQ(key.define(1, &count, sizeof count, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(key.execute(1), OCI_SUCCESS) << key.error_text();
    EXPECT_EQ(count, 1);
    free_descriptors();
}

TEST_F(OciRoundTrip, RawAndLobBytesThroughTheirPrefixes) {
    // The length comes first, low byte first, 2 bytes for the RAW and 4 for the BLOB. Both values
    // contain a zero byte, which must not end them.
    unsigned char raw[2 + 4] = {4, 0, 0x00, 0xFF, 0x10, 0x7F};
    unsigned char blob[4 + 3] = {3, 0, 0, 0, 1, 0, 2};
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, R, BL) VALUES (1, :R, :B)"), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":R", raw, sizeof raw, SQLT_VBI), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":B", blob, sizeof blob, SQLT_LVB), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    Statement q(c_);
    ASSERT_EQ(q.prepare("SELECT R, BL, R FROM V"), OCI_SUCCESS);
    // The targets are larger than the values, so the prefix has to give the true length. Comparing
    // the whole input, prefix included, checks length and bytes at once.
    unsigned char raw_out[10] = {};
    unsigned char blob_out[12] = {};
    char hex[16] = {};
    ASSERT_EQ(q.define(1, raw_out, sizeof raw_out, SQLT_VBI), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, blob_out, sizeof blob_out, SQLT_LVB), OCI_SUCCESS);
    ASSERT_EQ(q.define(3, hex, sizeof hex, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    EXPECT_EQ(std::memcmp(raw_out, raw, sizeof raw), 0);
    EXPECT_EQ(std::memcmp(blob_out, blob, sizeof blob), 0);
    // A RAW read as text comes as two hex digits per byte: 4 bytes give 8 digits.
    EXPECT_STREQ(hex, "00FF107F");
    // 20 hex digits make 10 bytes, two more than RAW(8) takes.
    EXPECT_EQ(run_error(c_, "INSERT INTO V (R) VALUES ('00112233445566778899')"), 12899);
}

TEST_F(OciRoundTrip, NullsByIndicatorAndTheEmptyStringAsNull) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO V (ID, VC, NUM, D) VALUES (1, :V, :N, :D)"), OCI_SUCCESS);
    // The buffers hold valid values on purpose: if an indicator or the length were ignored, abc, 5
    // or a date would be stored and the test would fail.
    char text[4] = "abc";
    double number = 5;
    ub1 date[7] = {120, 124, 1, 1, 1, 1, 1};
    // An indicator of -1 marks the bound value as NULL, whatever its buffer holds.
    sb2 null = -1;
    ub2 empty = 0;
    ASSERT_EQ(s.bind(":V", text, 3, SQLT_CHR, nullptr, &empty), OCI_SUCCESS) << "a text of length 0 is NULL";
    ASSERT_EQ(s.bind(":N", &number, sizeof number, SQLT_FLT, &null), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":D", date, 7, SQLT_DAT, &null), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(query_rows(c_, "SELECT VC, NUM, D FROM V"), (Rows{{"<null>", "<null>", "<null>"}}));
    // Finds the row both by the stored NULL and by the literal '', which has to count as NULL too.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM V WHERE VC IS NULL AND '' IS NULL"), "1");
}

TEST_F(OciRoundTrip, RowidsAreEighteenCharactersUsableInWhereRowid) {
    // Two rows, so that an update by ROWID that ignored its condition would report 2 instead of 1.
    run_ok(c_, "INSERT INTO V (ID) VALUES (41)");
    run_ok(c_, "INSERT INTO V (ID) VALUES (42)");
    Statement q(c_);
    ASSERT_EQ(q.prepare("SELECT ID, ROWID FROM V WHERE ID = 42"), OCI_SUCCESS);
    // 18 characters and the terminating NUL.
    char rowid[19] = {};
    double id = 0;
    ASSERT_EQ(q.define(1, &id, sizeof id, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, rowid, sizeof rowid, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    ASSERT_EQ(std::strlen(rowid), 18u);
    // Letters, digits, + and / are the base-64 alphabet of a ROWID text.
    for (char c : std::string(rowid)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/');
    Statement update(c_);
    // The parentheses, the missing blanks and the lower-case name are deliberate: the ROWID
    // comparison has to work in this spelling as well.
    ASSERT_EQ(update.prepare("UPDATE V SET VC = 'HIT' WHERE  (ROWID=:hv)"), OCI_SUCCESS);
    // The fetched text is bound back unchanged, as an ordinary NUL-terminated string.
    ASSERT_EQ(update.bind(":hv", rowid, sizeof rowid, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(update.execute(1), OCI_SUCCESS) << update.error_text();
    EXPECT_EQ(update.row_count(), 1u);
    EXPECT_EQ(query_rows(c_, "SELECT ID FROM V WHERE VC = 'HIT'"), (Rows{{"42"}}));
    EXPECT_EQ(query_value(c_, "SELECT ROWIDTOCHAR(ROWID) FROM V WHERE ID = 42"), rowid);
    // A malformed ROWID is an error, not a condition that matches no row.
    EXPECT_EQ(run_error(c_, "DELETE FROM V WHERE ROWID = 'not a rowid'"), 1410);
}

}  // namespace
}  // namespace ocitest
