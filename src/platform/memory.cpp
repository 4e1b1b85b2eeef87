/*
 * Tunes glibc's allocator; with any other C library both functions do nothing.
 */
#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void mapLargeBlocks() {
#if defined(__GLIBC__)
  // The static makes the call once per process.
  static const bool set = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
  (void)set;
#endif
}

}  // namespace platform
