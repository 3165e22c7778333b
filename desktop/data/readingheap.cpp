#include "desktop/data/readingheap.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedBlocksForReuse() {
#if defined(__GLIBC__)
  // Blocks up to 32 MB (the most glibc allows) come from the heap, and its
  // free top is not trimmed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}
