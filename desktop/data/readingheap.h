#pragma once
// Heap policy for programs that read a month of data files and then exit.
//
// Such a run passes hundreds of megabytes through buffers of a few sizes:
// each file's bytes, the index of scans as it grows, the lists decoded per
// minute. glibc gives blocks that large back to the kernel as they are
// freed (its mmap and trim thresholds), so the next file's buffer arrives as
// fresh pages, each faulted in and zeroed again, which is dear on a
// virtual machine.
// Kept in the process, the freed blocks serve the next ones; the peak stays
// what the largest moment of the run needs.
//
// For batch programs only: a program that runs for days would keep memory
// it no longer uses.
void KeepFreedBlocksForReuse();
