// Memory a large job freed, given back to the system: the C library keeps
// freed blocks for the process's next allocations, and the worker's arena
// gives back little of itself on its own, so a print preview's pages would
// stay resident after it closes.
#pragma once

namespace pravex {

void ReturnFreedMemory();

}  // namespace pravex
