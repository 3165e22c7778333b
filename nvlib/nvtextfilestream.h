#pragma once
// Append-style text file writer.

#include <QByteArray>
#include <QFile>
#include <QString>

// File-open modes of the Windows class library, as callers pass them.
inline constexpr int fmOpenRead = 0x0000;
inline constexpr int fmOpenWrite = 0x0001;
inline constexpr int fmOpenReadWrite = 0x0002;
inline constexpr int fmCreate = 0xFF00;  // create, or empty an existing file

class TTextFileStream {
 public:
  // Opens the file with the given mode and positions at its end.
  TTextFileStream(const QString& fileName, int mode);
  ~TTextFileStream();
  TTextFileStream(const TTextFileStream&) = delete;
  TTextFileStream& operator=(const TTextFileStream&) = delete;

  bool IsOpen() const { return FStream.isOpen(); }
  QString FileName() const { return FFileName; }
  int Mode() const { return FMode; }

  // Writes the bytes as they are (no line break added); true when all of
  // them were written. Text is written as Windows-1252.
  bool WriteString(const QByteArray& bytes);
  bool WriteString(const QString& text);
  bool WriteString(const char* text) { return WriteString(QByteArray(text)); }

 private:
  QFile FStream;
  QString FFileName;
  int FMode;
};
