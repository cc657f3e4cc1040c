#pragma once

#include <string>

#include "platform/memory.h"
#include "platform/xml.h"

namespace vistrel::bench {

// A patient document with `entries` product entries of 28 children each,
// with realistic texts, a few medicines repeating.
xml::Document makePatient(int entries);

// A scratch folder for the benchmark's files.
std::string scratchFolder();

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
