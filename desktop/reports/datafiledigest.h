#pragma once
// SHA-256 over the concatenated bytes of the data files a report read, so a
// printed report can be tied to the files it came from.

#include <QByteArray>
#include <QString>
#include <memory>

class TDataFileDigest {
 public:
  TDataFileDigest();
  ~TDataFileDigest();
  TDataFileDigest(const TDataFileDigest&) = delete;
  TDataFileDigest& operator=(const TDataFileDigest&) = delete;

  // False when the file cannot be read; the digest then covers what was read.
  bool AddFile(const QString& path);
  void AddBytes(const char* data, qint64 size);
  // The whole content of one file, already read. Hashed on a thread of the
  // digest's own while the caller goes on (in the order given, before any
  // later Add and before Hex answers); bytes is shared, not copied.
  void AddFileBytes(const QByteArray& bytes);
  int FileCount() const { return fFiles; }
  // Lower-case hex of the digest so far (the object stays usable).
  QString Hex() const;

 private:
  struct TState;
  // Waits until every file handed to AddFileBytes is hashed.
  void Drain() const;
  std::unique_ptr<TState> fState;
  int fFiles = 0;
};
