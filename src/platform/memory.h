#pragma once
// The process's heap.

namespace platform {

// Hands the heap's free pages back to the system. After a large load whose temporary data
// is gone, the freed memory otherwise stays with the process.
void releaseFreedMemory();

// Makes every heap block of a megabyte or more a mapping of its own, given back to the
// system when it is freed (by default the threshold rises with the blocks freed, and large
// buffers of a load then stay behind in the heap).
void mapLargeBlocks();

}  // namespace platform
