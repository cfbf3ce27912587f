// Tables written through the engine's write call-backs on the embedded
// database, as ZELGATE drives them (platform/gate/driver/suite_write.h),
// with a record of the DDL texts the engine runs through the pass-through
// execute and of every array execute the client layer is asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gate/driver/suite_write.h"
#include "tests/engine/read_fixture.h"

namespace writetest {

using conntest::hex;

// One array execute as the engine asked for it.
struct ArrayExecuteCall {
    uint32_t rows;
    int32_t budget;
    int32_t errors;
    int32_t processed;
    int32_t result;
};

class WriteTest : public readtest::ReadTest {
public:
    // Columns of a new table.
    static SuiteNewColumn number(const std::string& name, int32_t width = 0, int32_t decimals = 0,
                                 const std::string& format = "");
    static SuiteNewColumn text(const std::string& name, int32_t length);
    static SuiteNewColumn datetime(const std::string& name, const std::string& format, int32_t width,
                                   int32_t decimals = 0);
    static SuiteNewColumn reference(const std::string& name, int32_t characters);
    // Values of a row.
    static SuiteValue num(double value);
    static SuiteValue missing();
    static SuiteValue str(const std::string& value);

protected:
    void SetUp() override;
    void TearDown() override;

    // A new output table whose columns orovar has mapped; it stays open
    // (closed at tear-down, or with close()).
    SuiteWrite* open_new(const std::string& name, const std::vector<SuiteNewColumn>& columns,
                         const std::string& dataset_options = "", uint32_t request_flags = 0);
    // An output open of an existing table, described.
    SuiteWrite* open_existing(const std::string& name, const std::string& dataset_options = "");
    // `released` (when given) tells whether the close gave the TableState back.
    Status close(SuiteWrite* write, uint32_t close_outcome = 0, bool* released = nullptr);

    // The mapped or described column i, and the insert statement.
    CliColumn* column(SuiteWrite* write, int i);
    EngineStatement* insert_statement(SuiteWrite* write);
    std::string insert_text(SuiteWrite* write);

    // The rows of a table through the read road, ordered by the SQL given
    // (ZELGATE's own text when not empty).
    std::vector<SuiteRow> rows_of(const std::string& name, const std::string& order_by = "");

    // The suite's date and datetime values.
    double date_value(int year, int month, int day);
    double datetime_value(int year, int month, int day, int hour, int minute, double second);

    std::vector<std::string> ddl_texts;             // texts given to orexec, in order
    std::vector<ArrayExecuteCall> array_executes;   // calls of cli_array_execute
    // While fake_execute is set, the array execute answers its errors,
    // processed and result without running.
    bool fake_execute = false;
    ArrayExecuteCall fake{};

private:
    std::vector<SuiteWrite*> writes_;
    void* cli_saved_ = nullptr;
    void* cli_slots_[kCliInterfaceSlots] = {};
};

}  // namespace writetest
