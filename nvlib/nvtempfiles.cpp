#include "nvlib/nvtempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <unistd.h>

namespace {
constexpr int kMaxTempPath = 1024;
}

TTempFileList::~TTempFileList() { Clear(); }

void TTempFileList::Clear() {
  for (const QString& path : std::as_const(*this)) QFile::remove(path);  // gone or locked: skipped silently
  clear();
}

QString GetTempDirectory() {
  QString dir = QDir::tempPath();
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
  if (!dir.endsWith(u'/')) dir += u'/';
  if (dir.size() > kMaxTempPath) return {};
  return dir;
}

QString GetUniqueTempFileName(const QString& prefix) {
  const QString dir = GetTempDirectory();
  if (dir.isEmpty()) return {};
  // mkstemps replaces exactly the six X before the suffix, so a prefix that
  // itself ends in X (as "KVX" does) is kept intact.
  QByteArray tmpl = QFile::encodeName(dir + prefix.left(3)) + "XXXXXX.tmp";
  const int fd = mkstemps(tmpl.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return QFile::decodeName(tmpl);
}
