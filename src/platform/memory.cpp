#include "platform/memory.h"

#include <malloc.h>

namespace vistrel {

void tuneAllocator() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void releaseFreedMemory() {
    malloc_trim(0);
}

}  // namespace vistrel
