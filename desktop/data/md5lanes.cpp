#include "desktop/data/md5lanes.h"

#include <openssl/evp.h>

#if defined(__x86_64__) || defined(__i386__)
#define SONDEL_MD5_VECTORS 1
#include <immintrin.h>
#endif

#include <atomic>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The message word each of the 64 steps adds.
constexpr uint8_t kMd5Word[64] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  //
    1, 6, 11, 0,  5,  10, 15, 4,  9,  14, 3,  8,  13, 2,  7,  12,  //
    5, 8, 11, 14, 1,  4,  7,  10, 13, 0,  3,  6,  9,  12, 15, 2,   //
    0, 7, 14, 5,  12, 3,  10, 1,  8,  15, 6,  13, 4,  11, 2,  9,
};

}  // namespace

#ifdef SONDEL_MD5_VECTORS
#pragma GCC push_options
#pragma GCC target("avx2")
namespace md5avx2 {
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
}  // namespace md5avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace md5avx512 {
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
}  // namespace md5avx512
#pragma GCC pop_options
#endif

namespace {

int BestLaneCount() {
#ifdef SONDEL_MD5_VECTORS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 16;
  if (__builtin_cpu_supports("avx2")) return 8;
#endif
  return 1;
}

std::atomic<int> gLanes{BestLaneCount()};

void Md5One(const uint8_t* data, size_t size, uint8_t digest[16]) {
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  struct TContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  thread_local std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
  unsigned int length = 0;
  if (!md5 || !context || !EVP_DigestInit_ex(context.get(), md5, nullptr) ||
      !EVP_DigestUpdate(context.get(), data, size) || !EVP_DigestFinal_ex(context.get(), digest, &length) ||
      length != 16)
    std::memset(digest, 0, 16);  // matches no checksum text, which is hex
}

}  // namespace

int Md5LaneCount() { return gLanes.load(std::memory_order_relaxed); }

void SetMd5LaneCount(int lanes) {
  const int best = BestLaneCount();
  gLanes = (lanes == 1 || (lanes == 8 && best >= 8) || (lanes == 16 && best >= 16)) ? lanes : best;
}

void Md5Lanes(const uint8_t* const* data, size_t size, size_t count, uint8_t (*digests)[16]) {
  const int lanes = Md5LaneCount();
  size_t done = 0;
  if (lanes > 1 && count >= 2) {
    // Whole blocks come straight from the messages; the rest and the
    // padding (0x80, zeros, the length in bits) from a copy per lane.
    const size_t wholeBlocks = size / 64, rest = size % 64;
    const size_t tailBlocks = rest < 56 ? 1 : 2;
    alignas(64) uint8_t tails[16][128];
    const uint8_t* tailPtr[16];
    const uint8_t* messages[16];
    for (int l = 0; l < 16; ++l) {
      std::memset(tails[l], 0, sizeof tails[l]);
      tails[l][rest] = 0x80;
      const uint64_t bits = uint64_t(size) * 8;
      for (int i = 0; i < 8; ++i) tails[l][64 * tailBlocks - 8 + size_t(i)] = uint8_t(bits >> (8 * i));
      tailPtr[l] = tails[l];
    }
    while (done < count) {
      const size_t n = count - done < size_t(lanes) ? count - done : size_t(lanes);
      for (size_t l = 0; l < size_t(lanes); ++l) {
        // Lanes past the last message hash the last one again, for nothing.
        messages[l] = data[done + (l < n ? l : n - 1)];
        if (rest > 0) std::memcpy(tails[l], messages[l] + 64 * wholeBlocks, rest);
      }
      uint8_t out[16][16];
#ifdef SONDEL_MD5_VECTORS
      if (lanes == 16)
        md5avx512::Run(messages, tailPtr, wholeBlocks, tailBlocks, out);
      else
        md5avx2::Run(messages, tailPtr, wholeBlocks, tailBlocks, out);
#endif
      std::memcpy(digests + done, out, n * 16);
      done += n;
    }
    return;
  }
  for (; done < count; ++done) Md5One(data[done], size, digests[done]);
}
