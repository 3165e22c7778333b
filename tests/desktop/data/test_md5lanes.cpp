/*
 * Checks that Md5Lanes, which hashes a batch of equal-length messages into 16-byte digests, gives
 * each message the same digest as OpenSSL's MD5 at each lane width the processor supports.
 */
#include <openssl/evp.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/data/md5lanes.h"

namespace {

// The buffer starts at EVP_MAX_MD_SIZE and is cut back to the length OpenSSL reports, 16 for MD5.
std::vector<uint8_t> OpenSslMd5(const uint8_t* data, size_t size) {
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr), 1);
  digest.resize(length);
  return digest;
}

class Md5LanesTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    SetMd5LaneCount(GetParam());
    // If the processor cannot run the asked width, the test is skipped rather than run at another
    // width.
    if (Md5LaneCount() != GetParam()) GTEST_SKIP() << "this processor hashes " << Md5LaneCount() << " at once";
  }
  // Width 0 is set again so the width chosen here does not carry into later tests.
  void TearDown() override { SetMd5LaneCount(0); }
};

// Every length around the padding's edges (55/56 bytes left over take one
// or two final blocks), a scan block's, and counts that leave lanes empty.
TEST_P(Md5LanesTest, EqualsOpenSslForEveryMessage) {
  // A fixed seed keeps the random message bytes the same on every run.
  std::mt19937 random(7);
  // 1552 and 1808 are the two block sizes of a 32-channel sample buffer.
  for (size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 200, 1552, 1808}) {
    // With 16 lanes, 40 messages make two full groups and one group of 8 with empty lanes.
    for (size_t count : {1, 2, 7, 8, 9, 16, 17, 40}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << count << " messages");
      std::vector<std::vector<uint8_t>> messages(count, std::vector<uint8_t>(size));
      std::vector<const uint8_t*> data;
      for (auto& m : messages) {
        for (uint8_t& b : m) b = uint8_t(random());
        data.push_back(m.data());
      }
      std::vector<uint8_t[16]> digests(count);
      ASSERT_TRUE(Md5Lanes(data.data(), size, count, digests.data()));
      for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(std::vector<uint8_t>(digests[i], digests[i] + 16), OpenSslMd5(data[i], size)) << "message " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, Md5LanesTest, testing::Values(1, 8, 16),
                         [](const testing::TestParamInfo<int>& p) { return "Lanes" + std::to_string(p.param); });

}  // namespace
