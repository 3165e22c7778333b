// Compiled with -mavx512f (see CMakeLists.txt): nothing here may run before
// the caller has checked that the processor has AVX-512F. Only the kernel
// and intrinsics live here, so no shared inline code is built for AVX-512.
#include <immintrin.h>

#include "desktop/data/md5lanes_vectors.h"

namespace {
using V = __m512i;
constexpr int kLanes = 16;
inline V Set1(uint32_t x) { return _mm512_set1_epi32(int(x)); }
inline V Add(V a, V b) { return _mm512_add_epi32(a, b); }
template <int S>
inline V Rotl(V x) {
  // The masked form: the plain one starts from an undefined vector, which
  // GCC takes for an uninitialised read.
  return _mm512_mask_rol_epi32(x, __mmask16(0xFFFF), x, S);
}
// The round functions as truth tables of (b, c, d).
inline V FunF(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xCA); }
inline V FunG(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xE4); }
inline V FunH(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x96); }
inline V FunI(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x39); }
inline V Load(const uint32_t* p) { return _mm512_load_si512(p); }
inline void Store(uint32_t* p, V x) { _mm512_store_si512(p, x); }
#include "desktop/data/md5lanes_kernel.inc"
}  // namespace

void Md5RunAvx512(const uint8_t* const* whole, const uint8_t* const* tails, size_t wholeBlocks, size_t tailBlocks,
                  uint8_t (*digests)[16]) {
  Run(whole, tails, wholeBlocks, tailBlocks, digests);
}
