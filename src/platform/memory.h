#pragma once

#include <cstddef>

namespace vistrel {

// Keeps freed memory in the process for the next whole-file load or save
// instead of handing it back to the system after every operation: a patient
// file of thousands of entries needs tens of megabytes for a moment, and
// fetching fresh pages each time costs more than the parse itself.
void tuneAllocator();

// What releaseFreedMemory leaves in the process: more than the load, change
// and save of a patient file of 10,000 entries use (about 80 MB), so those
// stay as fast as tuneAllocator makes them.
inline constexpr std::size_t kFreedMemoryKept = 128u << 20;

// Hands the freed memory that tuneAllocator keeps back to the system when it
// is more than kFreedMemoryKept, all but that much: after a piece of work (a
// scan of the incoming folder), so one large message does not leave the
// program holding hundreds of megabytes it no longer uses, while ordinary
// work finds its memory where it left it.
void releaseFreedMemory();

}  // namespace vistrel
