// A batch reader keeps freed blocks for the next file: a block of a file's
// size must then come from the heap, not from pages mapped for it alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/data/readingheap.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)  // ASan keeps a heap of its own
#include <malloc.h>

TEST(ReadingHeap, FileSizedBlocksComeFromTheHeap) {
  KeepFreedBlocksForReuse();
  const size_t mappedBefore = mallinfo2().hblkhd;
  void* block = std::malloc(8 << 20);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
  std::free(block);
}
#endif
