#pragma once

namespace vistrel {

// Keeps freed memory in the process for the next whole-file load or save
// instead of handing it back to the system after every operation: a patient
// file of thousands of entries needs tens of megabytes for a moment, and
// fetching fresh pages each time costs more than the parse itself.
void tuneAllocator();

// Hands the freed memory that tuneAllocator keeps back to the system: after
// a piece of work (a scan of the incoming folder), so one large message
// does not leave the program holding hundreds of megabytes it no longer uses.
void releaseFreedMemory();

}  // namespace vistrel
