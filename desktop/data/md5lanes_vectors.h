#pragma once
// The vector kernels behind Md5Lanes, each in a file compiled for its own
// instruction set: called only when the processor has it.

#include <cstddef>
#include <cstdint>

// Hashes one message per lane l: its whole 64-byte blocks at whole[l], then
// its last one or two blocks, padded, at tails[l]; 8 lanes with AVX2, 16
// with AVX-512.
void Md5RunAvx2(const uint8_t* const* whole, const uint8_t* const* tails, size_t wholeBlocks, size_t tailBlocks,
                uint8_t (*digests)[16]);
void Md5RunAvx512(const uint8_t* const* whole, const uint8_t* const* tails, size_t wholeBlocks, size_t tailBlocks,
                  uint8_t (*digests)[16]);
