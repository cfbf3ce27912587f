// Read-ahead against direct fetches: a whole read of a table of the embedded
// database through the real modules, with the OCI stand-in's simulated
// round trip on every fetch and a consumer that spends a while on each row,
// as the suite's step does. The I/O thread's ring lets the round trips of
// later fetches overlap the consumer's work on earlier rows.
//
// Arguments: round trip in microseconds, consumer work per row in
// nanoseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "common/host_calls.h"
#include "common/module_shape.h"
#include "platform/gate/driver/suite_connect.h"
#include "platform/gate/driver/suite_read.h"
#include "platform/gate/driver/suite_sql.h"
#include "platform/host/host.h"
#include "tests/support/host_fixture.h"
#include "tests/support/zeloci_admin.h"

namespace {

int32_t bench_entry() { return 0; }

constexpr int64_t kRows = 20000;
constexpr char kTable[] = "AHEAD";
constexpr char kDataset[] = "BUFFSIZE=250";

// One host, engine and database for the whole run; a library per round
// trip, since the OCI stand-in reads its knobs when a connection starts.
struct Road {
    Host* host = nullptr;
    SuiteEngine engine;
    std::string options;
    std::map<int64_t, SuiteLibrary*> libraries;
    bool ready = false;
};

// A password of this run only: the database lives in a private temporary
// directory and goes with the run.
std::string fresh_password() {
    std::random_device random;
    std::string password = "Bn-";
    for (int i = 0; i < 12; ++i) password.push_back(static_cast<char>('a' + random() % 26));
    return password;
}

SuiteLibrary* library_for(Road* road, int64_t round_trip_us) {
    auto found = road->libraries.find(round_trip_us);
    if (found != road->libraries.end()) return found->second;
    setenv("ZELOCI_ROUNDTRIP_US", std::to_string(round_trip_us).c_str(), 1);
    auto* library = new SuiteLibrary;
    Status s = suite_library_open(&road->engine, "BENCHLIB", road->options, library);
    unsetenv("ZELOCI_ROUNDTRIP_US");
    if (s != 0) return nullptr;
    road->libraries[round_trip_us] = library;
    return library;
}

Road* make_road() {
    auto* road = new Road;
    const std::string dir = make_temp_dir();
    const std::string password = fresh_password();
    if (dir.empty() || zeloci_init(dir + "/db") != 0 || zeloci_user(dir + "/db", "scott", password) != 0)
        return road;
    write_text_file(dir + "/aliases", "ORCL default = " + dir + "/db\n");
    setenv("ZELOCI_ALIASES", (dir + "/aliases").c_str(), 1);
    // A connection of its own per library, so that each gets its round trip.
    road->options = "USER=scott PASSWORD=" + password + " PATH=orcl CONNECTION=UNIQUE";

    HostConfig config;
    // The DEBUG option chooses between read-ahead and direct fetches.
    config.environment["ZEL_BRIDGE_PIPELINEREAD"] = std::string("DEVELOPMENT_TEST_MODE");
    config.options["CPUCOUNT"] = std::string("4");
    config.log.kind = HostSinkKind::kDiscard;
    config.trace_sink.kind = HostSinkKind::kDiscard;
    road->host = host_create(config);
    if (road->host == nullptr) return road;
    mcn_main(host_kernel(road->host), 0);
    if (suite_engine_start(road->host, &road->engine) != 0) return road;

    SuiteLibrary* library = library_for(road, 0);
    if (library == nullptr) return road;
    std::string message;
    const std::string made = std::string("CREATE TABLE ") + kTable + " (N NUMBER, S VARCHAR2(40), X BINARY_DOUBLE)";
    if (suite_library_run_sql(library, made, &message) != 0) return road;
    if (suite_library_run_sql(library, std::string("INSERT INTO ") + kTable + " VALUES (1, 'a row of the bench', 0.5)",
                              &message) != 0)
        return road;
    for (int64_t have = 1; have < kRows; have *= 2) {
        const std::string more = std::string("INSERT INTO ") + kTable + " SELECT N + " + std::to_string(have) +
                                 ", S, X * 2 FROM " + kTable + " WHERE N + " + std::to_string(have) +
                                 " <= " + std::to_string(kRows);
        if (suite_library_run_sql(library, more, &message) != 0) return road;
    }
    road->ready = true;
    return road;
}

Road* road() {
    static Road* road = make_road();
    return road;
}

void consume(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The whole table, row by row; the rows read, or -1 on a failure.
int64_t read_table(Road* r, SuiteLibrary* library, int64_t work_ns) {
    SuiteTableOptions table;
    Status s = suite_table_options(&r->engine, library, kDataset, &table);
    if (s == 0) s = suite_table_open(&table, kTable);
    if (s == 0) s = suite_table_query_all(&table);
    if (s == 0) s = suite_read_describe(&table);
    SuiteRead read;
    if (s == 0) s = suite_read_start(&table, &read);
    int64_t rows = 0;
    SuiteRow row;
    while (s == 0 && (s = suite_read_next(&read, &row)) == 0) {
        benchmark::DoNotOptimize(row.data());
        consume(work_ns);
        ++rows;
    }
    suite_read_end(&read);
    suite_read_release_columns(&table);
    suite_table_close(&table);
    suite_table_free(&table);
    return s == kResultEndOfData ? rows : -1;
}

void BM_Read(benchmark::State& state, bool read_ahead) {
    Road* r = road();
    SuiteLibrary* library = r->ready ? library_for(r, state.range(0)) : nullptr;
    if (library == nullptr) {
        state.SkipWithError("the bench's database could not be made");
        return;
    }
    host_set_option(r->host, "DEBUG",
                    read_ahead ? std::nullopt : std::optional<std::string>("DISABLE_PIPELINED_READ"));
    for (auto _ : state) {
        if (read_table(r, library, state.range(1)) != kRows) {
            state.SkipWithError("the read failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Round trip (us) and consumer work per row (ns).
void read_ahead_args(benchmark::internal::Benchmark* bench) {
    bench->Args({0, 0})->Args({500, 0})->Args({500, 2000})->Args({2000, 5000})->Unit(benchmark::kMillisecond);
}

}  // namespace

// The bench links the common routines, which belong to a module.
ZEL_DEFINE_MODULE_IMAGE("zelbench", &bench_entry, kModuleKindLibrary, "zelbench");

BENCHMARK_CAPTURE(BM_Read, direct, false)->Apply(read_ahead_args);
BENCHMARK_CAPTURE(BM_Read, read_ahead, true)->Apply(read_ahead_args);

BENCHMARK_MAIN();
