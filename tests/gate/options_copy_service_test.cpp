// ZELGATE's copy service behind the engine's option-table copies, driven as
// the suite drives it: a library and a table reference with their options,
// copied through the engine's copy operations and freed again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/option_indexes.h"
#include "platform/gate/module/gate_options.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks that copied option tables stand apart from their source and that freeing clears them.
// Each test begins with an engine that has no client, a library and a table reference, both filled
// from literal options texts. The tests copy through the suite_copy calls and release with the
// suite_free call that matches, or call the copier of the table's option set directly. Texts are
// read by their stored length, and a null text reads as empty.
std::string text_of(const OptionText& t) {
    return t.text == nullptr ? "" : std::string(t.text, static_cast<size_t>(t.length));
}

class OptionCopyServiceTest : public HostTest {
protected:
    void SetUp() override {
        start_engine(/*no_client=*/true);
        ASSERT_EQ(suite_library_assign(&engine, "MYLIB", "USER=scott DB_OBJECTS=(TABLES VIEWS) CONNECTION=UNIQUE",
                                       &library),
                  0);
        ASSERT_EQ(suite_table_options(&engine, &library, "BL_LOAD_METHOD=APPEND BUFFSIZE=5", &table), 0);
    }
    void TearDown() override {
        // The table options were made with the library as an argument, so they are released before
        // it, and the host goes last.
        suite_table_free(&table);
        suite_library_free(&library);
        HostTest::TearDown();
    }

    SuiteLibrary library;
    SuiteTableOptions table;
};

TEST_F(OptionCopyServiceTest, BothCopiesAreDeepAndKeepTheirBlocksInTheReleasePointers) {
    SuiteOptionCopies copies;
    ASSERT_EQ(suite_copy_table_options(&table, &copies), 0);
    ASSERT_EQ(copies.libname.count, kLibnameOptionCount);
    ASSERT_EQ(copies.dataset.count, kDatasetOptionCount);
    // The pointer to release is the pointer to the first entry, so the entries and what must be
    // freed are one block.
    EXPECT_EQ(copies.libname.release, copies.libname.entries);
    EXPECT_EQ(copies.dataset.release, copies.dataset.entries);

    auto* lib = static_cast<GateCopiedEntry*>(copies.libname.entries);
    auto* ds = static_cast<GateCopiedEntry*>(copies.dataset.entries);
    const OptionEntry& user = lib[kLibUser].entry;
    EXPECT_STREQ(user.names[0], "UID");
    EXPECT_EQ(user.has_value, 1);
    EXPECT_EQ(user.user_given, 1);
    ASSERT_EQ(user.value, &lib[kLibUser].first_value) << "the first value sits beside its entry";
    EXPECT_EQ(text_of(user.value->given), "scott");
    EXPECT_EQ(text_of(user.value->dbms), "scott");
    OptionValue* source_user = library.options->engine_table[kLibUser].value;
    EXPECT_NE(user.value->given.text, source_user->given.text);
    // This turns the source into "Scott". A copy that shared the buffer would show the capital
    // letter too, which comparing pointers alone could miss.
    source_user->given.text[0] = 'S';
    EXPECT_EQ(text_of(user.value->given), "scott") << "a change to the source leaves the copy";

    // DB_OBJECTS=(TABLES VIEWS) is a chain of two values, and the copy must hold both and end in
    // null.
    const OptionValue* objects = lib[kLibDbObjects].entry.value;
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(objects->next, nullptr);
    EXPECT_EQ(text_of(objects->given), "TABLES");
    EXPECT_EQ(text_of(objects->next->given), "VIEWS");
    EXPECT_EQ(objects->next->next, nullptr);

    int32_t buffsize = 0;
    // A numeric option keeps an int32_t where value points, not an OptionValue, so its bytes are
    // copied out.
    std::memcpy(&buffsize, ds[kDsBuffsize].entry.value, sizeof buffsize);
    EXPECT_EQ(buffsize, 5);
    EXPECT_EQ(text_of(ds[kDsBlLoadMethod].entry.value->given), "APPEND");
    EXPECT_EQ(text_of(ds[kDsBlTerminatedBy].entry.value->given), ",") << "defaults are copied too";
    EXPECT_EQ(ds[kDsBlTerminatedBy].entry.defaulted, 1);

    EXPECT_EQ(suite_free_option_copies(&copies), 0);
    EXPECT_EQ(copies.libname.entries, nullptr);
    EXPECT_EQ(copies.dataset.entries, nullptr);
    // The first free left null entries behind, and freeing the same structure again must still
    // return 0.
    EXPECT_EQ(suite_free_option_copies(&copies), 0);
}

TEST_F(OptionCopyServiceTest, LibnameCopyOfALibrary) {
    SuiteOptionCopies copies;
    ASSERT_EQ(suite_copy_library_options(&library, &copies), 0);
    EXPECT_EQ(copies.libname.count, kLibnameOptionCount);
    EXPECT_EQ(copies.dataset.entries, nullptr);
    auto* lib = static_cast<GateCopiedEntry*>(copies.libname.entries);
    EXPECT_EQ(text_of(lib[kLibUser].entry.value->given), "scott");
    EXPECT_EQ(suite_free_library_option_copies(&copies), 0);
    EXPECT_EQ(copies.libname.entries, nullptr);
}

TEST_F(OptionCopyServiceTest, EmptySourceCopiesAsEntriesWithoutValues) {
    std::vector<GateCopiedEntry> copied(3);
    // The fill makes stale bytes visible: the null and zero checks below hold only if the copy
    // writes those fields itself.
    std::memset(static_cast<void*>(copied.data()), 0xAB, sizeof(GateCopiedEntry) * copied.size());
    // The service itself, reached through the set that ZELGATE completed.
    ASSERT_NE(table.options->copier, nullptr);
    // A null source with a count of 3 must still produce three entries, each without a value or
    // names.
    EXPECT_EQ(table.options->copier->copy(nullptr, 3, copied.data(), table.pool), 0);
    for (const GateCopiedEntry& e : copied) {
        EXPECT_EQ(e.entry.value, nullptr);
        EXPECT_EQ(e.entry.has_value, 0);
        EXPECT_EQ(e.entry.name_count, 0);
    }
}

}  // namespace
