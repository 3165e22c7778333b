/*
 * Hashes many messages of equal length with MD5. When the build defines SONDEL_MD5_VECTORS and the
 * processor supports them, it runs several messages at once through the AVX2 or AVX-512 kernels;
 * otherwise it hashes them one by one through OpenSSL's EVP interface. The lane width comes from
 * the processor at start and is kept in an atomic that tests may override. OpenSSL failures are
 * turned into a readable reason taken from its error queue, and Md5Available checks a known digest
 * so that a refusal shows up before any file is read.
 */
#include "desktop/data/md5lanes.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstring>
#include <memory>

#include <QString>

#ifdef SONDEL_MD5_VECTORS
#include "desktop/data/md5lanes_vectors.h"
#endif

namespace {

int BestLaneCount() {
#ifdef SONDEL_MD5_VECTORS
  // Must run before __builtin_cpu_supports is asked, because this may run during static
  // initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 16;
  if (__builtin_cpu_supports("avx2")) return 8;
#endif
  return 1;
}

// Set during static initialisation from the processor's features.
std::atomic<int> gLanes{BestLaneCount()};

QString OpenSslRefusal() {
  QString reason;
  while (const unsigned long code = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    reason = QString::fromLatin1(text);  // the first queued is the least specific
  }
  if (reason.isEmpty()) reason = QStringLiteral("no reason given");
  return QStringLiteral(
             "Cannot compute MD5, which checks every scan of a data file: OpenSSL refuses it (%1). "
             "On a system in FIPS mode, let this program use OpenSSL's default provider.")
      .arg(reason);
}

bool Md5One(const uint8_t* data, size_t size, uint8_t digest[16], QString* error) {
  // Fetched once per process. A null result makes every call below fail and report OpenSSL's
  // reason.
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  struct TContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  // One context per thread, reused across calls and freed when the thread ends.
  thread_local std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
  unsigned int length = 0;
  if (md5 && context && EVP_DigestInit_ex(context.get(), md5, nullptr) && EVP_DigestUpdate(context.get(), data, size) &&
      EVP_DigestFinal_ex(context.get(), digest, &length) && length == 16)
    return true;
  // On any failure the digest is zeroed and the error queue drained, so a later call reports only
  // its own errors.
  std::memset(digest, 0, 16);
  if (error) *error = OpenSslRefusal();
  ERR_clear_error();
  return false;
}

}  // namespace

int Md5LaneCount() { return gLanes.load(std::memory_order_relaxed); }

void SetMd5LaneCount(int lanes) {
  const int best = BestLaneCount();
  // Example: asking for 16 on a machine with AVX2 only gives 8, its best; 1 is always accepted.
  gLanes = (lanes == 1 || (lanes == 8 && best >= 8) || (lanes == 16 && best >= 16)) ? lanes : best;
}

bool Md5Available(QString* error) {
  static const uint8_t kEmpty[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                     0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  uint8_t digest[16];
  // Hashes zero bytes and compares the result with the expected digest in kEmpty.
  if (!Md5One(nullptr, 0, digest, error)) return false;
  if (std::memcmp(digest, kEmpty, 16) == 0) return true;
  if (error)
    *error = QStringLiteral(
        "Cannot compute MD5, which checks every scan of a data file: OpenSSL's MD5 "
        "gives a wrong digest.");
  return false;
}

bool Md5Lanes(const uint8_t* const* data, size_t size, size_t count, uint8_t (*digests)[16], QString* error) {
  size_t done = 0;
#ifdef SONDEL_MD5_VECTORS
  if (const int lanes = Md5LaneCount(); lanes > 1 && count >= 2) {
    // Whole blocks come straight from the messages; the rest and the
    // padding (0x80, zeros, the length in bits) from a copy per lane.
    const size_t wholeBlocks = size / 64, rest = size % 64;
    // Padding needs one 0x80 byte and 8 length bytes: a rest below 56 fits in one block, else two.
    // Example: size 100 gives one whole block, rest 36 and one tail block.
    const size_t tailBlocks = rest < 56 ? 1 : 2;
    alignas(64) uint8_t tails[16][128];
    const uint8_t* tailPtr[16];
    const uint8_t* messages[16];
    for (int l = 0; l < 16; ++l) {
      std::memset(tails[l], 0, sizeof tails[l]);
      tails[l][rest] = 0x80;
      const uint64_t bits = uint64_t(size) * 8;
      // The bit length is stored little-endian in the last eight bytes of the tail.
      for (int i = 0; i < 8; ++i) tails[l][64 * tailBlocks - 8 + size_t(i)] = uint8_t(bits >> (8 * i));
      tailPtr[l] = tails[l];
    }
    while (done < count) {
      // The last run may be short: 19 messages with 8 lanes run as 8, 8, then 3.
      const size_t n = count - done < size_t(lanes) ? count - done : size_t(lanes);
      for (size_t l = 0; l < size_t(lanes); ++l) {
        // Lanes past the last message hash the last one again, for nothing.
        messages[l] = data[done + (l < n ? l : n - 1)];
        if (rest > 0) std::memcpy(tails[l], messages[l] + 64 * wholeBlocks, rest);
      }
      uint8_t out[16][16];
      if (lanes == 16)
        Md5RunAvx512(messages, tailPtr, wholeBlocks, tailBlocks, out);
      else
        Md5RunAvx2(messages, tailPtr, wholeBlocks, tailBlocks, out);
      // Only the first n digests belong to real messages.
      std::memcpy(digests + done, out, n * 16);
      done += n;
    }
    return true;
  }
#endif
  for (; done < count; ++done) {
    if (!Md5One(data[done], size, digests[done], error)) {
      // Zeroes this digest and all later ones, so no leftover digest remains after a failure.
      std::memset(digests + done, 0, (count - done) * 16);
      return false;
    }
  }
  return true;
}
