// Compiled with -mavx2 (see CMakeLists.txt): nothing here may run before
// the caller has checked that the processor has AVX2. Only the kernel and
// intrinsics live here, so no shared inline code is built for AVX2.
#include <immintrin.h>

#include "desktop/data/md5lanes_vectors.h"

namespace {
using V = __m256i;
constexpr int kLanes = 8;
inline V Set1(uint32_t x) { return _mm256_set1_epi32(int(x)); }
inline V Add(V a, V b) { return _mm256_add_epi32(a, b); }
template <int S>
inline V Rotl(V x) {
  return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
}
inline V FunF(V b, V c, V d) { return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))); }
inline V FunG(V b, V c, V d) { return _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c))); }
inline V FunH(V b, V c, V d) { return _mm256_xor_si256(_mm256_xor_si256(b, c), d); }
inline V FunI(V b, V c, V d) {
  return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}
inline V Load(const uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint32_t* p, V x) { _mm256_store_si256(reinterpret_cast<V*>(p), x); }
#include "desktop/data/md5lanes_kernel.inc"
}  // namespace

void Md5RunAvx2(const uint8_t* const* whole, const uint8_t* const* tails, size_t wholeBlocks, size_t tailBlocks,
                uint8_t (*digests)[16]) {
  Run(whole, tails, wholeBlocks, tailBlocks, digests);
}
