#pragma once
// Temporary files: the system's folder, unique names, and a list that owns
// (and deletes) its files.

#include <QString>
#include <QStringList>

// A string list of full paths; the files live exactly as long as the list.
class TTempFileList : public QStringList {
 public:
  TTempFileList() = default;
  ~TTempFileList();
  TTempFileList(const TTempFileList&) = delete;
  TTempFileList& operator=(const TTempFileList&) = delete;

  void Add(const QString& path) { append(path); }
  int Count() const { return int(size()); }
  // Deletes every listed file (missing or undeletable ones are skipped), then
  // empties the list.
  void Clear();
};

// The system's temporary folder with a trailing separator; empty on failure.
QString GetTempDirectory();
// Creates a new empty file in GetTempDirectory named from the first three
// characters of the prefix, a unique part and ".tmp" (created atomically,
// owner-only); returns its path, or empty text on failure.
QString GetUniqueTempFileName(const QString& prefix);
