#pragma once
// The users who may look, in a file of "name:hash" lines, each hash a
// salted yescrypt hash from libxcrypt. Passwords are never kept or logged.
#include <QHash>
#include <QString>

class TWebUsers {
 public:
  // A missing file is an empty list; a line that does not read is an error.
  bool Load(const QString& path, QString* error = nullptr);
  // Writes the list atomically with mode 0640 (owner and group read).
  bool Save(const QString& path, QString* error = nullptr) const;

  // Hashes password with a fresh salt; false when the name is not allowed
  // or the password is empty or too long.
  bool SetPassword(const QString& user, const QByteArray& password, QString* error = nullptr);
  // Takes as long for an unknown user as for a known one.
  bool Verify(const QString& user, const QByteArray& password) const;
  bool Contains(const QString& user) const { return fHashes.contains(user); }
  int Count() const { return int(fHashes.size()); }

  static bool ValidName(const QString& user);
  static constexpr int kMaxPasswordBytes = 1024;

 private:
  QHash<QString, QByteArray> fHashes;
};

// Hash of a password under a setting (a stored hash or a new salt); empty
// when libxcrypt refuses.
QByteArray CryptHash(const QByteArray& password, const QByteArray& setting);
// A new yescrypt setting with a random salt; empty when none can be made.
QByteArray NewYescryptSetting();
