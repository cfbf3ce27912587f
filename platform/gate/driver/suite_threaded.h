// The suite side of a threaded read, as ZELGATE drives it: the table is
// opened and described, the engine prepares the read and plans its split,
// and for each thread ZELGATE writes the thread's query into the read
// statement's text, starts a thread (std::thread) that opens its read, and
// waits for the open before it writes the next query; each thread takes
// its rows buffer by buffer and closes. Then the context is freed and the
// table closed:
//   oropen -> orqall -> describe -> xot_prepare -> xot_partition_plan ->
//   per thread: orqall [+ MOD() condition] -> oryotopn -> xot_connect_execute
//   until 0x803FC064 -> xot_close; then xot_free -> ordesct -> orclose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_read.h"

// ZELGATE's choices for one threaded read.
struct SuiteThreadedSetup {
    std::string dataset_options;
    int32_t mode = kXotModePartitionOrMod;
    int32_t mod_threads = 2;       // threads of a split by MOD
    bool character_semantics = false;  // the suite's lengths count characters
    std::string pre_statement;     // empty: none
    std::string post_statement;
    // Runs on the driving thread after the plan, before the threads start
    // (a test's hook); NULL: none.
    void (*before_threads)(TableHandle* table, void* argument) = nullptr;
    void* argument = nullptr;
};

// What one thread did.
struct SuiteThreadOutcome {
    int32_t thread_id = 0;
    std::string sql;               // the query the thread opened
    Status open_status = 0;
    int64_t row_buffer_size = 0;   // as the open recorded it
    Status read_status = 0;        // the first failure of a delivery, else 0
    Status close_status = 0;
    std::vector<int32_t> deliveries;  // rows of each delivery
    std::vector<SuiteRow> rows;
    // ZELGATE's message fields of a failed delivery.
    int32_t native_code = 0;
    int32_t message_kind = 0;
    std::string message;
    std::string message_sql;
};

struct SuiteThreadedResult {
    Status prepare_status = 0;
    Status plan_status = 0;
    int32_t mode = 0;              // the plan's answer
    int32_t partition_count = 0;
    int32_t mod_column = 0;        // from 1
    bool mod_nullable = false;
    int32_t row_length = 0;
    uint32_t request_flags = 0;    // the TableHandle's after the plan
    std::vector<SuiteColumn> columns;
    std::vector<SuiteThreadOutcome> threads;
    std::string message;           // the host's text of the failure returned
};

// The whole road; the first failure is returned (a failed thread does not
// stop the others), and what was opened is given back all the same.
Status suite_threaded_read(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                           const SuiteThreadedSetup& setup, SuiteThreadedResult* result);

// Every thread's rows, in thread order.
std::vector<SuiteRow> suite_threaded_rows(const SuiteThreadedResult& result);
