#pragma once
// The registry: hives of keys holding typed values, stored one file per hive
// (see hivestore.h) and shared by every program of the suite.
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class THive { LocalMachine, CurrentUser, ClassesRoot };
inline constexpr THive gHiveRootSystem = THive::LocalMachine, gHiveRootUser = THive::CurrentUser;

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// Keys are written like "\Software\Nordvane\Sondel": a leading "\" starts at
// the root, otherwise the path is relative to the open key. Key and value
// names compare without regard to letter case and keep their first spelling.
// Every call reads the latest hive file, so values written by another program
// show at once; nothing is held open between calls.
class TRegistry {
 public:
  explicit TRegistry(THive root = THive::CurrentUser);

  void SetRootKey(THive root);  // also closes the open key
  THive RootKey() const;

  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  bool KeyExists(const QString& key);
  bool DeleteKey(const QString& key);  // with everything below it
  QString CurrentPath() const;         // "\A\B" of the open key, "" when none

  bool DeleteValue(const QString& name);
  bool ValueExists(const QString& name);
  TRegDataType GetDataType(const QString& name);
  QStringList GetKeyNames();
  QStringList GetValueNames();

  // A missing value or one of another type reads as empty/0 with *ok false.
  QString ReadString(const QString& name, bool* ok = nullptr);
  int ReadInteger(const QString& name, bool* ok = nullptr);
  QByteArray ReadBinaryData(const QString& name, bool* ok = nullptr);
  double ReadFloat(const QString& name, bool* ok = nullptr);  // 8-byte binary IEEE double

  // False when no key is writable here (read-only, deleted, locked out).
  bool WriteString(const QString& name, const QString& value);
  bool WriteInteger(const QString& name, int value);
  bool WriteBinaryData(const QString& name, const QByteArray& value);
  bool WriteFloat(const QString& name, double value);
  // Why the last failed change failed, for the operator; empty when the
  // change itself was refused (missing key or value).
  QString LastError() const { return fLastError; }

 private:
  bool Resolve(const QString& key, QStringList& path) const;
  bool WriteValue(const QString& name, TRegDataType type, const QVariant& data);

  THive fRoot;
  bool fOpen = false;
  bool fReadOnly = false;
  QStringList fPath;
  QString fLastError;
};
