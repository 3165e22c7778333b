#include "nvlib/nvtextfilestream.h"

#include "platform/ansi.h"

TTextFileStream::TTextFileStream(const QString& fileName, int mode)
    : FStream(fileName), FFileName(fileName), FMode(mode) {
  // Unbuffered so that a short write shows in WriteString's result at once.
  QIODevice::OpenMode m = QIODevice::Unbuffered;
  if ((mode & fmCreate) == fmCreate)
    m |= QIODevice::ReadWrite | QIODevice::Truncate;
  else if ((mode & 0x3) == fmOpenWrite)
    m |= QIODevice::WriteOnly;
  else if ((mode & 0x3) == fmOpenReadWrite)
    m |= QIODevice::ReadWrite;
  else
    m |= QIODevice::ReadOnly;
  if (!(m & QIODevice::Truncate) && (m & QIODevice::WriteOnly) && !FStream.exists())
    return;  // the open modes never create a file; only fmCreate does
  if (FStream.open(m)) FStream.seek(FStream.size());
}

TTextFileStream::~TTextFileStream() { FStream.close(); }

bool TTextFileStream::WriteString(const QByteArray& bytes) {
  if (!FStream.isOpen() || !FStream.isWritable()) return false;
  if (bytes.isEmpty()) return true;
  return FStream.write(bytes) == bytes.size();
}

bool TTextFileStream::WriteString(const QString& text) { return WriteString(ToAnsi(text)); }
