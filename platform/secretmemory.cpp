#include "platform/secretmemory.h"

#include <cstring>

#include <sys/prctl.h>

void MarkProcessNonDumpable() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void WipeMemory(void* data, size_t size) {
  if (!data || size == 0) return;
  std::memset(data, 0, size);
  // Tells the compiler the zeroed memory is still read.
  asm volatile("" : : "r"(data) : "memory");
}

void WipeBytes(QByteArray& bytes) {
  // A shared buffer belongs to other owners too: only an unshared one is ours to wipe.
  if (!bytes.isDetached()) {
    bytes = QByteArray();
    return;
  }
  WipeMemory(bytes.data(), size_t(bytes.size()));
  bytes.clear();
}

void WipeText(QString& text) {
  if (!text.isDetached()) {
    text = QString();
    return;
  }
  WipeMemory(text.data(), size_t(text.size()) * sizeof(QChar));
  text.clear();
}

bool HasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) return true;
  return false;
}
