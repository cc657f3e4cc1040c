#include "platform/memory.h"

#include <malloc.h>

namespace vistrel {

void tuneAllocator() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void releaseFreedMemory() {
    // Handing pages back costs a page fault for each when they are used
    // again, so only an excess is handed back. The top of the heap, where
    // the large buffers of a load lie, is kept up to the amount given.
    if (mallinfo2().fordblks > kFreedMemoryKept)
        malloc_trim(kFreedMemoryKept);
}

}  // namespace vistrel
