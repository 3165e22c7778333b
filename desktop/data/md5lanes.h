#pragma once
// MD5 of many messages of one length at once. Every scan of a data file
// carries the MD5 of a block of fixed size, and a file holds thousands of
// scans: hashed side by side in the lanes of vector registers, eight or
// sixteen of them cost little more than one does alone.

#include <cstddef>
#include <cstdint>

class QString;

// digests[i] = MD5 of the size bytes at data[i], for i below count. False,
// with the digests zeroed and the reason in *error, when OpenSSL (which
// hashes messages one at a time) refuses: it does in FIPS mode.
[[nodiscard]] bool Md5Lanes(const uint8_t* const* data, size_t size, size_t count, uint8_t (*digests)[16],
                            QString* error = nullptr);
// Whether OpenSSL computes MD5 here; readers and writers of data files ask
// before they start, so a refusal reads as such and not as damaged scans.
bool Md5Available(QString* error = nullptr);
// The messages hashed side by side on this machine: 16, 8, or 1 where the
// processor has no vector unit for it (each message then goes to OpenSSL).
int Md5LaneCount();
// Forces the width (16, 8 or 1; others: the machine's best) so tests can
// check each against OpenSSL. Not for use while hashing on another thread.
void SetMd5LaneCount(int lanes);
