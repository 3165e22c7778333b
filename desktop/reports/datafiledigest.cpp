/*
 * Feeds one SHA-256 context either directly, through AddBytes and AddFile, or through a bounded
 * queue emptied by a worker thread, through AddFileBytes. Direct calls and Hex first wait in Drain
 * until the queue is empty and the worker idle. This keeps bytes entering the digest in call
 * order, and the two threads never update the context at once. The worker starts on the first
 * AddFileBytes, and TState's destructor stops and joins it.
 */
#include "desktop/reports/datafiledigest.h"

#include <QFile>
#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A report reads its files on every core, and their digest (one stream of
// bytes, so one thread) would otherwise hold up the thread that takes the
// files in: the files wait in a short queue for the digest's thread.
struct TDataFileDigest::TState {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<QByteArray> queue;
  bool hashing = false;  // the thread holds a file taken from the queue
  bool stop = false;
  std::thread thread;
  static constexpr size_t kQueued = 8;  // files of a few MB each

  // Run returns only once the queue is empty, so files still queued when stop is set are hashed
  // before the join returns.
  ~TState() {
    if (thread.joinable()) {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      thread.join();
    }
    EVP_MD_CTX_free(ctx);
  }
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stop || !queue.empty(); });
      if (queue.empty()) return;  // stopped
      QByteArray bytes = std::move(queue.front());
      queue.pop_front();
      // hashing covers the time after the pop, when the queue is already empty but the file is not
      // yet in the digest; Drain waits on both conditions.
      hashing = true;
      // The lock is released while hashing so AddFileBytes can queue more files. The notify wakes
      // a caller waiting for room.
      lock.unlock();
      changed.notify_all();
      if (!bytes.isEmpty()) EVP_DigestUpdate(ctx, bytes.constData(), size_t(bytes.size()));
      // Drops this reference before relocking, so the buffer just hashed is not held while the
      // worker waits.
      bytes = QByteArray();
      lock.lock();
      hashing = false;
      changed.notify_all();
    }
  }
};

TDataFileDigest::TDataFileDigest() : fState(std::make_unique<TState>()) {
  EVP_DigestInit_ex(fState->ctx, EVP_sha256(), nullptr);
}

TDataFileDigest::~TDataFileDigest() = default;

void TDataFileDigest::Drain() const {
  TState& s = *fState;
  // No thread means nothing was ever queued, so there is nothing to wait for.
  if (!s.thread.joinable()) return;
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&s] { return s.queue.empty() && !s.hashing; });
}

void TDataFileDigest::AddBytes(const char* data, qint64 size) {
  Drain();
  if (size > 0) EVP_DigestUpdate(fState->ctx, data, size_t(size));
}

void TDataFileDigest::AddFileBytes(const QByteArray& bytes) {
  ++fFiles;
  TState& s = *fState;
  // The thread captures the state by reference; this holds because TState's destructor joins the
  // thread before the state goes away.
  if (!s.thread.joinable()) s.thread = std::thread([&s] { s.Run(); });
  {
    std::unique_lock lock(s.mutex);
    // Blocks while eight files are waiting, which bounds the memory held by queued files.
    s.changed.wait(lock, [&s] { return s.queue.size() < TState::kQueued; });
    s.queue.push_back(bytes);
  }
  s.changed.notify_all();
}

bool TDataFileDigest::AddFile(const QString& path) {
  Drain();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The file is counted only once it opens; a later read failure still leaves it counted.
  ++fFiles;
  const qint64 size = f.size();
  if (size > 0) {
    // The whole file is mapped and hashed at once. An empty file, or a failed map, falls through
    // to reading in 1 MiB chunks.
    if (const uchar* map = f.map(0, size)) {
      AddBytes(reinterpret_cast<const char*>(map), size);
      f.unmap(const_cast<uchar*>(map));
      return true;
    }
  }
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(chunk.data(), chunk.size());
    // A read error returns false, with the earlier chunks already in the digest.
    if (n < 0) return false;
    if (n == 0) return true;
    AddBytes(chunk.constData(), n);
  }
}

QString TDataFileDigest::Hex() const {
  Drain();
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  // Finalizes a copy, so the running context can still take more bytes. SHA-256 gives 32 bytes,
  // which make 64 hex digits.
  EVP_MD_CTX_copy_ex(copy, fState->ctx);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(copy, out, &len);
  EVP_MD_CTX_free(copy);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(len)).toHex());
}
