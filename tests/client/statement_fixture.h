// Pieces of the statement tests: statements allocated through the layer,
// column sets with row arrays laid out as the engine lays them out, and a
// fixture with one logged-on connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/statement_records.h"
#include "tests/client/client_fixture.h"

namespace clitest {

// A statement record allocated through cli_stmt_alloc, freed through
// cli_stmt_free when the test has not freed it.
struct LayerStatement {
    explicit LayerStatement(TestConnection* c);
    ~LayerStatement();
    LayerStatement(const LayerStatement&) = delete;
    LayerStatement& operator=(const LayerStatement&) = delete;

    std::string text() const { return message; }
    // Empties the message buffer and its length before a call.
    void clear_message();

    CliStatement stmt{};
    char message[kCliMessageBytes];
    int32_t length = 0;
    int32_t alloc_result = 0;
    bool freed = false;
};

// A CliColumnSet with its CliColumn array and row arrays: value slots of
// each column's buffer length rounded up to 8, one 8-byte indicator slot per
// column, an 8-byte length slot only for external type 1, row-interleaved.
class ColumnSet {
public:
    explicit ColumnSet(size_t count);
    ColumnSet(const ColumnSet&) = delete;
    ColumnSet& operator=(const ColumnSet&) = delete;

    CliColumn& column(size_t i) { return columns_[i]; }
    CliColumnSet* set() { return &set_; }
    size_t count() const { return columns_.size(); }

    // Computes the strides and allocates zeroed arrays for `rows` rows, and
    // points every column at its row-0 slots.
    void lay_out(uint32_t rows);
    uint32_t rows() const { return rows_; }

    char* value(uint32_t row, size_t i);
    void* descriptor(uint32_t row, size_t i) { return *reinterpret_cast<void**>(value(row, i)); }
    void* const* descriptor_slot(uint32_t row, size_t i) { return reinterpret_cast<void* const*>(value(row, i)); }
    int16_t& indicator(uint32_t row, size_t i);
    uint16_t& length(uint32_t row, size_t i);  // only for external type 1
    double number(uint32_t row, size_t i);
    // The text of a type-1 value, by its length slot.
    std::string text(uint32_t row, size_t i);

private:
    std::vector<CliColumn> columns_;
    CliColumnSet set_{};
    std::vector<uint64_t> values_;
    std::vector<uint64_t> indicators_;
    std::vector<uint64_t> lengths_;
    std::vector<uint32_t> value_offsets_;
    std::vector<int> length_index_;
    uint32_t rows_ = 0;
};

class StatementTest : public ClientTest {
protected:
    void SetUp() override;

    // Points the OCI library's journal at a new file and logs the connection
    // on again, so that its server calls are journalled (the library reads
    // the setting when an environment is made). Returns the journal's path.
    std::string journal_from_now();
    // Execute immediate on a scratch statement; fails the test on an error.
    void exec(const std::string& sql);
    // Prepares and describes a query into a set of as many columns as its
    // select list, through the layer. The statement stays prepared.
    void describe(LayerStatement* s, const std::string& sql, ColumnSet** out);
    // Describes, lays out `rows` rows, defines and executes the query.
    void open_query(LayerStatement* s, const std::string& sql, uint32_t rows, ColumnSet** out);

    TestConnection c_;
    std::vector<std::unique_ptr<ColumnSet>> sets_;
};

}  // namespace clitest
