#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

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

// The bare floor that whole-file storage of scrambled text allows, written
// here with plain system calls and pugixml, none of it the program's own:
// - bare read: the whole file read with plain system calls;
// - bare load: the whole file read, unscrambled, parsed by pugixml;
// - bare safe replace: the document serialised by pugixml, scrambled,
//   written to a temporary file that is flushed to disk and renamed over
//   the target, then the folder flushed.
std::string bareRead(const std::string& path);
std::unique_ptr<pugi::xml_document> bareLoad(const std::string& path);
void bareSafeReplace(const pugi::xml_document& doc, const std::string& path);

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
// the counter `counter` is work's mean time over floor's. Measured side by
// side, the ratio holds on a busy machine. The floor runs in an iteration
// while its time so far is below the work's, so a quick step beside a slow
// floor has it in fewer iterations, spread over the run. The floor runs
// twice and its faster run counts: right after the work it pays for what
// the work left behind (memory to fetch again), which is not its own cost.
// `reset`, when given, runs untimed after each iteration's work (to undo it).
void timeBeside(benchmark::State& state, const char* counter, const std::function<void()>& floor,
                const std::function<void()>& work, const std::function<void()>& reset = {});

// The sizes a benchmark program runs at: "--entries=10000,50000" taken out
// of the arguments (so the library does not see it), else `defaults`.
std::vector<int> takeSizes(int& argc, char** argv, const std::vector<int>& defaults);

// Gives each of `benchmarks` every size of `sizes` (its range(0)).
void atSizes(const std::vector<int>& sizes, std::initializer_list<benchmark::internal::Benchmark*> benchmarks,
             benchmark::TimeUnit unit = benchmark::kMicrosecond);

// The memory the process holds now (resident set), in bytes.
std::size_t residentBytes();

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

// The same for a program whose benchmarks take their sizes from the command
// line: `registerAll(sizes)` registers them.
#define VISTREL_BENCHMARK_MAIN_SIZED(registerAll, ...)                             \
    int main(int argc, char** argv) {                                             \
        vistrel::tuneAllocator();                                                 \
        registerAll(vistrel::bench::takeSizes(argc, argv, {__VA_ARGS__}));        \
        benchmark::Initialize(&argc, argv);                                       \
        benchmark::RunSpecifiedBenchmarks();                                      \
        benchmark::Shutdown();                                                    \
        return 0;                                                                 \
    }
