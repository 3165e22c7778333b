#pragma once
// INI files by Windows' INI rules: "[Section]" and
// "Name=Value" lines, section and key names without regard to letter case,
// values trimmed (and unquoted) on reading, Windows-1252 text. Each call
// opens the file, does its one read or write and closes it again.

#include <QString>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName) : fFileName(fileName) {}

  QString FileName() const { return fFileName; }

  // The caller's default when the file, section or key is absent.
  QString ReadString(const QString& section, const QString& name, const QString& def) const;
  int ReadInteger(const QString& section, const QString& name, int def) const;
  double ReadFloat(const QString& section, const QString& name, double def) const;
  bool ReadBool(const QString& section, const QString& name, bool def) const;

  // Keeps every other line as it stands; creates the file, the section or the
  // key as needed. False when the file cannot be written.
  bool WriteString(const QString& section, const QString& name, const QString& value);
  bool WriteInteger(const QString& section, const QString& name, int value);
  bool WriteFloat(const QString& section, const QString& name, double value);
  bool WriteBool(const QString& section, const QString& name, bool value);

  bool ValueExists(const QString& section, const QString& name) const;

 private:
  bool Lookup(const QString& section, const QString& name, QString& value) const;

  QString fFileName;
};
