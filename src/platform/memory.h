#pragma once
// The process's heap.

namespace platform {

// Hands the heap's free pages back to the system. After a large load whose temporary data
// is gone, the freed memory otherwise stays with the process.
void releaseFreedMemory();

}  // namespace platform
