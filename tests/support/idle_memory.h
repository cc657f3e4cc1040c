#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace vistrel::test {

// Resident memory the process holds but does not use: what the allocator
// keeps of what was freed (and a few megabytes of program and stacks).
inline long idleBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    const struct mallinfo2 used = mallinfo2();
    return resident * ::sysconf(_SC_PAGESIZE) - static_cast<long>(used.uordblks) - static_cast<long>(used.hblkhd);
}

}  // namespace vistrel::test
