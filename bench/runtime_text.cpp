// Trailing-blank trimming: the word-at-a-time routine against a byte loop,
// over blank-padded fields of growing width holding a short text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "common/host_calls.h"
#include "common/module_shape.h"
#include "common/runtime.h"

namespace {

int32_t bench_entry() { return 0; }

// The baseline: "ABCDE" padded to 8 steps the length 8, 7, 6, 5 and stops at 'E'. An all-blank
// field gives 0.
int32_t trim_by_byte_loop(const char* text, int32_t length) {
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

std::string padded_field(int64_t width) {
    std::string field(static_cast<size_t>(width), ' ');
    // Overwrites the first five blanks, so the size stays `width` only for widths of at least 5.
    field.replace(0, 5, "ABCDE");
    return field;
}

void BM_TrimWordAtATime(benchmark::State& state) {
    const std::string field = padded_field(state.range(0));
    const int32_t width = static_cast<int32_t>(field.size());
    for (auto _ : state) {
        // Passing the pointer out on each pass keeps the compiler from computing the trim once and
        // reusing it.
        benchmark::DoNotOptimize(field.data());
        benchmark::DoNotOptimize(trim_trailing_blanks(field.data(), width));
    }
    // Counts the whole field per pass, though at width 200 only the 195 blanks are trimmed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width);
}

void BM_TrimByteLoop(benchmark::State& state) {
    const std::string field = padded_field(state.range(0));
    const int32_t width = static_cast<int32_t>(field.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.data());
        benchmark::DoNotOptimize(trim_by_byte_loop(field.data(), width));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width);
}

}  // namespace

// The bench links the common routines, which belong to a module.
ZEL_DEFINE_MODULE_IMAGE("zelbench", &bench_entry, kModuleKindLibrary, "zelbench");

// Both routines get the same widths so their rates compare directly, from 3 trailing blanks up to
// 4091.
BENCHMARK(BM_TrimWordAtATime)->Arg(8)->Arg(32)->Arg(200)->Arg(4096);
BENCHMARK(BM_TrimByteLoop)->Arg(8)->Arg(32)->Arg(200)->Arg(4096);

BENCHMARK_MAIN();
