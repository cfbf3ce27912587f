// The small call-backs: orissel answers at once, orptcon marks a
// pass-through CONNECT of a library with PRESERVE_COMMENTS, ornobs and
// orqnobs hand on to ZELGATE's row-count services.
#include <string>

#include "engine/core/gate_services.h"
#include "engine/core/small_callbacks.h"
#include "tests/engine/statements_fixture.h"

namespace stmttest {
namespace {

using OrisselFn = Status (*)(GateRequest*);
using OrptconFn = Status (*)(ConnectRequest*, PassThroughConnectRequest*);
using RowCountFn = Status (*)(TableHandle*, void*, void*);

class SmallCallbacksTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // A fatal failure in the base class's SetUp returns only from that function, so without
        // this check make_table would run on an incomplete fixture.
        if (HasFatalFailure()) return;
        make_table("T1", "(A NUMBER)");
        // Drops the lines written during set-up, so that traced finds only what the test itself
        // caused.
        host_clear_sinks(host);
    }
    template <typename Fn>
    Fn slot(int number) {
        return engine_slot_fn<Fn>(engine.engine, number);
    }
    bool traced(const std::string& line) {
        for (const std::string& l : host_trace_lines(host))
            if (l == line) return true;
        return false;
    }
};

TEST_F(SmallCallbacksTest, OrisselAnswersAtOnce) {
    GateRequest request{nullptr, library_->record};
    EXPECT_EQ(slot<OrisselFn>(kSlotOrissel)(&request), 0);
    EXPECT_TRUE(traced("ORACLE: orissel()"));
}

TEST_F(SmallCallbacksTest, OrptconMarksPreserveCommentsOnly) {
    SuiteLibrary* preserving = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl PRESERVE_COMMENTS=YES", &preserving, "LIB2")), hex(0));
    struct Case {
        SuiteLibrary* library;
        // The request's flags before and after the call. The rows with 0x8 show that the mark is
        // added to bits already set and doesn't replace them.
        uint32_t before, after;
    } const cases[] = {
        {library_, 0, 0},
        {library_, 0x8, 0x8},
        {preserving, 0, kPassThroughPreserveComments},
        {preserving, 0x8, 0x8 | kPassThroughPreserveComments},
    };
    for (const Case& c : cases) {
        PassThroughConnectRequest request{c.before, 0};
        EXPECT_EQ(slot<OrptconFn>(kSlotOrptcon)(c.library->request, &request), 0);
        EXPECT_EQ(request.flags, c.after);
    }
    EXPECT_TRUE(traced("ORACLE: orptcon()"));
}

TEST_F(SmallCallbacksTest, RowCountsComeFromZelgate) {
    SuiteTableOptions* t = open_table("T1");
    // Any start value but -1 would do: it shows that the service wrote the count. It is set again
    // before the second call for the same reason.
    int64_t count = 12;
    EXPECT_EQ(slot<RowCountFn>(kSlotOrnobs)(t->table, &count, nullptr), 0);
    EXPECT_EQ(count, -1) << "the stand-in knows no count";
    count = 12;
    EXPECT_EQ(slot<RowCountFn>(kSlotOrqnobs)(t->table, &count, nullptr), 0);
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(traced("ORACLE: ornobs()"));
    EXPECT_TRUE(traced("ORACLE: orqnobs()"));
}

// What the services were handed.
struct RowCountCall {
    TableHandle* table = nullptr;
    void* v1 = nullptr;
    void* v2 = nullptr;
    EngineHandle engine = nullptr;
    SqlTextBuffer* buffer = nullptr;
    std::string text;
};
// Global because the probes are plain functions without test state.
RowCountCall g_call;
Status table_count_probe(TableHandle* table, void* v1, void* v2, EngineHandle engine) {
    // Replaces the whole record, so nothing from an earlier call can pass for this one.
    g_call = RowCountCall{table, v1, v2, engine, nullptr, ""};
    // The two probes return different values, so the test can tell which service's result came
    // back.
    return 0x123;
}
Status query_count_probe(TableHandle* table, void* v1, void* v2, SqlTextBuffer* buffer) {
    // The text is copied during the call, so the comparison uses what the service saw at that
    // moment.
    g_call = RowCountCall{table, v1, v2, nullptr, buffer, std::string(buffer->text, buffer->length)};
    return 0x456;
}

TEST_F(SmallCallbacksTest, RowCountsHandOnTheirValuesWithTheEngineValueAdded) {
    SuiteTableOptions* t = open_table("T1");
    // Fills the read statement's buffer first, so there is a known text for the second probe to
    // receive.
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    const std::string text = sql_text(t);
    replace_slot(kSlotGateTableRowCount, reinterpret_cast<void*>(&table_count_probe));
    replace_slot(kSlotGateQueryRowCount, reinterpret_cast<void*>(&query_count_probe));
    int a = 0, b = 0;

    EXPECT_EQ(slot<RowCountFn>(kSlotOrnobs)(t->table, &a, &b), 0x123) << "the service's result";
    EXPECT_EQ(g_call.table, t->table);
    EXPECT_EQ(g_call.v1, &a);
    EXPECT_EQ(g_call.v2, &b);
    EXPECT_EQ(g_call.engine, engine.engine);

    // The two pointers change places against the call before, so values left from that call would
    // not match.
    EXPECT_EQ(slot<RowCountFn>(kSlotOrqnobs)(t->table, &b, &a), 0x456);
    EXPECT_EQ(g_call.v1, &b);
    EXPECT_EQ(g_call.v2, &a);
    EXPECT_EQ(g_call.buffer, &read_statement(t)->sql) << "the read statement's own buffer";
    EXPECT_EQ(g_call.text, text) << "with the text the generation put there last";
}

}  // namespace
}  // namespace stmttest
