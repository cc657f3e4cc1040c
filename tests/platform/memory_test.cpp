#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "idle_memory.h"
#include "platform/memory.h"

using namespace vistrel;
using test::idleBytes;

namespace {

constexpr long kMB = 1L << 20;

// Uses `megabytes` in blocks of one megabyte, as a load's buffers do, and
// frees them again.
void useAndFree(long megabytes) {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (long i = 0; i < megabytes; ++i) {
        blocks.emplace_back(new char[kMB]);
        std::memset(blocks.back().get(), 1, kMB);
    }
}

}  // namespace

// What a load of an ordinary patient file freed stays in the process for
// the next one, also after the work is done.
TEST(Memory, FreedMemoryStaysForTheNextLoad) {
    tuneAllocator();
    const long before = idleBytes();
    useAndFree(96);
    EXPECT_GT(idleBytes() - before, 80 * kMB) << "kept after the free";
    releaseFreedMemory();
    EXPECT_GT(idleBytes() - before, 80 * kMB) << "kept after the work";
}

// After a piece of work that needed far more, all but what ordinary work
// needs goes back to the system.
TEST(Memory, OnlyWhatOrdinaryWorkNeedsIsKeptAfterLargeWork) {
    tuneAllocator();
    useAndFree(400);
    ASSERT_GT(idleBytes(), 300 * kMB) << "kept after the free";
    releaseFreedMemory();
    const long idle = idleBytes();
    EXPECT_LT(idle, static_cast<long>(kFreedMemoryKept) + 16 * kMB);
    EXPECT_GT(idle, static_cast<long>(kFreedMemoryKept) - 16 * kMB);
}
