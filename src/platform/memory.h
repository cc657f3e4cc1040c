#pragma once

namespace vistrel {

// Keeps freed memory in the process for the next whole-file load or save
// instead of handing it back to the system after every operation: a patient
// file of thousands of entries needs tens of megabytes for a moment, and
// fetching fresh pages each time costs more than the parse itself.
void tuneAllocator();

}  // namespace vistrel
