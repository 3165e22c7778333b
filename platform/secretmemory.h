#pragma once
// Keeping passwords out of sight: a process that holds one refuses core
// dumps and ptrace by other processes of its user, and wipes the buffers it
// owns once it no longer needs them.
#include <QByteArray>
#include <QString>

// Marks the process non-dumpable (no core image, /proc/PID/mem closed to
// the user's other processes). Call early in main() of every program that
// reads a password.
void MarkProcessNonDumpable();

// Overwrites the bytes in place (the compiler may not drop the writes).
void WipeMemory(void* data, size_t size);
// Overwrites and empties a buffer; shared copies are detached first by
// the caller's own use, so only data this owner holds is touched.
void WipeBytes(QByteArray& bytes);
void WipeText(QString& text);

// Wipes the buffer when it goes out of scope.
class TWipeOnExit {
 public:
  explicit TWipeOnExit(QByteArray& bytes) : fBytes(&bytes) {}
  explicit TWipeOnExit(QString& text) : fText(&text) {}
  ~TWipeOnExit() {
    if (fBytes) WipeBytes(*fBytes);
    if (fText) WipeText(*fText);
  }
  TWipeOnExit(const TWipeOnExit&) = delete;
  TWipeOnExit& operator=(const TWipeOnExit&) = delete;

 private:
  QByteArray* fBytes = nullptr;
  QString* fText = nullptr;
};

// Whether the text holds a NUL or another control character, which would
// cut or change an account name or password on its way to the system.
bool HasControlCharacters(const QString& text);
