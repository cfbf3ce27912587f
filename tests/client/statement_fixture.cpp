// Statements, column sets and row arrays for the statement tests.
#include "tests/client/statement_fixture.h"

#include <cstring>

namespace clitest {
namespace {

// Every indicator and length takes a full eight-byte slot, although each is a two-byte value.
constexpr uint32_t kSlotBytes = 8;

// Rounds up to a multiple of eight, so that each value starts aligned: 13 becomes 16, 8 stays 8.
uint32_t rounded(uint32_t width) { return (width + 7) & ~7u; }

// The number of eight-byte words that hold the given bytes: 9 bytes need 2.
size_t words(uint64_t bytes) { return static_cast<size_t>((bytes + 7) / 8); }

}  // namespace

// The message buffer is attached before the allocation, so that a failure there can leave its
// text. A constructor cannot use ASSERT, so the result is kept for the caller to check. The record
// points into this object, which therefore must not be copied or moved.
LayerStatement::LayerStatement(TestConnection* c) {
    std::memset(message, 0, sizeof message);
    stmt.error.message = message;
    stmt.error.message_length = &length;
    alloc_result = cli_stmt_alloc(&c->conn, &stmt);
}

LayerStatement::~LayerStatement() {
    // A test that frees the statement itself must set `freed`, or it is freed a second time here.
    if (!freed) cli_stmt_free(nullptr, &stmt);
}

void LayerStatement::clear_message() {
    std::memset(message, 0, sizeof message);
    length = 0;
}

ColumnSet::ColumnSet(size_t count) : columns_(count) {
    std::memset(static_cast<void*>(columns_.data()), 0, count * sizeof(CliColumn));
    set_.count = static_cast<uint32_t>(count);
    // Points into the vector's own storage, so `columns_` must not change size from here on.
    set_.columns = columns_.data();
}

// Builds row-wise arrays from the described widths: buffer lengths 8 and 13 give offsets 0 and 8
// and a row stride of 24. A second call may move the arrays, so the columns must then be defined
// again.
void ColumnSet::lay_out(uint32_t rows) {
    rows_ = rows;
    value_offsets_.assign(columns_.size(), 0);
    length_index_.assign(columns_.size(), -1);
    uint32_t value_stride = 0;
    int with_length = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        value_offsets_[i] = value_stride;
        value_stride += rounded(columns_[i].buffer_length);
        // Only character columns get a length slot, and these are numbered without gaps:
        // character, number, character gives 0, -1, 1.
        if (columns_[i].external_type == SQLT_CHR) length_index_[i] = with_length++;
    }
    set_.value_stride = value_stride;
    set_.indicator_stride = kSlotBytes * set_.count;
    set_.length_stride = kSlotBytes * static_cast<uint32_t>(with_length);
    // The spare word keeps each array non-empty even when its stride or the row count is zero. The
    // sizes handed over below leave it out.
    values_.assign(words(uint64_t{rows} * set_.value_stride) + 1, 0);
    indicators_.assign(words(uint64_t{rows} * set_.indicator_stride) + 1, 0);
    lengths_.assign(words(uint64_t{rows} * set_.length_stride) + 1, 0);
    set_.values = values_.data();
    set_.values_size = static_cast<int32_t>(uint64_t{rows} * set_.value_stride);
    set_.indicators = indicators_.data();
    set_.indicators_size = static_cast<int32_t>(uint64_t{rows} * set_.indicator_stride);
    set_.lengths = with_length != 0 ? lengths_.data() : nullptr;
    set_.lengths_size = static_cast<int32_t>(uint64_t{rows} * set_.length_stride);
    for (size_t i = 0; i < columns_.size(); ++i) {
        CliColumn& c = columns_[i];
        // The column pointers name row 0; later rows lie whole strides further on.
        c.value = reinterpret_cast<char*>(values_.data()) + value_offsets_[i];
        c.indicators = reinterpret_cast<int16_t*>(reinterpret_cast<char*>(indicators_.data()) + kSlotBytes * i);
        c.lengths = length_index_[i] < 0
                        ? nullptr
                        : reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(lengths_.data()) +
                                                      kSlotBytes * static_cast<uint32_t>(length_index_[i]));
    }
}

char* ColumnSet::value(uint32_t row, size_t i) {
    // The row is widened to 64 bits first, so that the product cannot overflow 32 bits.
    return reinterpret_cast<char*>(values_.data()) + uint64_t{row} * set_.value_stride + value_offsets_[i];
}

int16_t& ColumnSet::indicator(uint32_t row, size_t i) {
    return *reinterpret_cast<int16_t*>(reinterpret_cast<char*>(indicators_.data()) +
                                       uint64_t{row} * set_.indicator_stride + kSlotBytes * i);
}

// For character columns only: the index of any other column is -1, which would lead far outside
// the array.
uint16_t& ColumnSet::length(uint32_t row, size_t i) {
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(lengths_.data()) +
                                        uint64_t{row} * set_.length_stride +
                                        kSlotBytes * static_cast<uint32_t>(length_index_[i]));
}

double ColumnSet::number(uint32_t row, size_t i) {
    double d = 0;
    // Copied bytewise because the storage is an array of words, not of doubles. The column must
    // hold a native double.
    std::memcpy(&d, value(row, i), sizeof d);
    return d;
}

// The length slot decides where the text ends; no terminating zero is looked for.
std::string ColumnSet::text(uint32_t row, size_t i) { return std::string(value(row, i), length(row, i)); }

void StatementTest::SetUp() {
    ClientTest::SetUp();
    ASSERT_EQ(env_and_connect(&c_, {"scott", "tiger", "ORCL"}), 0) << c_.text();
    // What the engine sets after the logon of an AL32UTF8 server for a
    // one-byte client encoding.
    c_.conn.server_bytes_per_char = 4;
    c_.conn.client_bytes_per_char = 1;
}

// The connection is remade after the journal starts, so that its logon runs with the journal on.
// Statements made on the old connection must not be used afterwards.
std::string StatementTest::journal_from_now() {
    std::string path = start_journal();
    EXPECT_EQ(cli_disconnect(&c_.conn), 0) << c_.text();
    EXPECT_EQ(env_and_connect(&c_, {"scott", "tiger", "ORCL"}), 0) << c_.text();
    return path;
}

// A failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well. The statement is freed on return.
void StatementTest::exec(const std::string& sql) {
    LayerStatement s(&c_);
    ASSERT_EQ(s.alloc_result, 0) << s.text();
    ASSERT_EQ(cli_exec_immediate(&c_.conn, &s.stmt, sql.c_str()), 0) << sql << ": " << s.text();
}

void StatementTest::describe(LayerStatement* s, const std::string& sql, ColumnSet** out) {
    ASSERT_EQ(s->alloc_result, 0) << s->text();
    ASSERT_EQ(cli_describe_query(&c_.conn, &s->stmt, sql.c_str(), nullptr), 0) << sql << ": " << s->text();
    uint32_t count = 0;
    ASSERT_EQ(cli_param_count(nullptr, &s->stmt, &count), 0) << s->text();
    // Held by pointer, so a set keeps its address when the vector grows. The fixture owns it; the
    // caller merely borrows it.
    sets_.push_back(std::make_unique<ColumnSet>(count));
    ColumnSet* set = sets_.back().get();
    ASSERT_EQ(cli_describe_columns(&c_.conn, &s->stmt, set->set()), 0) << sql << ": " << s->text();
    *out = set;
}

// The order is fixed: the describe gives the widths, the layout turns them into addresses, and the
// define hands those over before the execute. On failure `*out` stays untouched.
void StatementTest::open_query(LayerStatement* s, const std::string& sql, uint32_t rows, ColumnSet** out) {
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(s, sql, &set));
    set->lay_out(rows);
    ASSERT_EQ(cli_define_columns(&c_.conn, &s->stmt, set->set(), 0, rows), 0) << sql << ": " << s->text();
    ASSERT_EQ(cli_execute(&c_.conn, &s->stmt, 0, 0, nullptr), 0) << sql << ": " << s->text();
    *out = set;
}

}  // namespace clitest
