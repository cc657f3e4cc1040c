#pragma once

#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/http.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/xml.h"

namespace vistrel::bench {

// A patient document with `entries` product entries of 28 children each,
// with realistic texts, a few medicines repeating.
xml::Document makePatient(int entries);

// A scratch folder for the benchmark's files.
std::string scratchFolder();

// Services of a program that shows no message, never ends and has no
// network: the program needs them and the benchmarks measure none.
struct QuietBoxes : MessageBoxes {
    Answer show(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }
};
struct NoEnd : ProgramEnd {
    void end() override {}
    bool ended() const override { return false; }
};
struct NoHttp : HttpClient {
    HttpResponse post(const std::string&, const std::string&) override { return {}; }
};

// Times `work` per iteration, and `floor` beside it outside the timing;
// the counter `counter` is work's time over floor's. Measured side by side,
// the ratio holds on a busy machine.
void timeBeside(benchmark::State& state, const char* counter, const std::function<void()>& floor,
                const std::function<void()>& work);

}  // namespace vistrel::bench

// The benchmarks' main: the allocator set up as the program sets it.
#define VISTREL_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {             \
        vistrel::tuneAllocator();                 \
        benchmark::Initialize(&argc, argv);       \
        benchmark::RunSpecifiedBenchmarks();      \
        benchmark::Shutdown();                    \
        return 0;                                 \
    }
