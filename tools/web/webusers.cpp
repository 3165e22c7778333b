/*
 * Keeps web users as name-to-hash pairs read from and written to a text file of "name:hash" lines,
 * hashes new passwords with yescrypt through crypt_r, and checks logins. Load and Save move the
 * map to and from the file; SetPassword changes only the map in memory, so the caller must Save
 * afterwards. Verify runs a full hash even for unknown users.
 */
#include "tools/web/webusers.h"

#include <crypt.h>
#include <sys/stat.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

namespace {
// A yescrypt hash of a random password: Verify checks unknown users against
// it, so the answer takes the same time for them.
const QByteArray& DummyHash() {
  // Computed once, on the first Verify for an unknown user, with a fresh random salt.
  static const QByteArray hash = CryptHash("sondel-no-such-user", NewYescryptSetting());
  return hash;
}

// Looks at every byte whatever the first difference, so the time depends only on the length.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}
}  // namespace

QByteArray NewYescryptSetting() {
  char random[32];
  // 32 random bytes seed the salt; count 0 lets the library choose its default cost.
  for (char& c : random) c = char(QRandomGenerator::system()->bounded(256));
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // On failure the setting is empty, which CryptHash then refuses.
  if (!crypt_gensalt_rn("$y$", 0, random, sizeof random, setting, sizeof setting)) return {};
  return QByteArray(setting);
}

QByteArray CryptHash(const QByteArray& password, const QByteArray& setting) {
  if (setting.isEmpty()) return {};
  auto data = std::make_unique<crypt_data>();  // large; zeroed as crypt_r wants
  const char* out = crypt_r(password.constData(), setting.constData(), data.get());
  // Failures give a string starting with "*" (or null), never a hash.
  if (!out || out[0] == '*') return {};
  return QByteArray(out);
}

bool TWebUsers::ValidName(const QString& user) {
  static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
  return kName.match(user).hasMatch();
}

bool TWebUsers::Load(const QString& path, QString* error) {
  fHashes.clear();
  QFile f(path);
  // A missing file gives an empty user list, not an error.
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the users file %1: %2").arg(path, f.errorString());
    return false;
  }
  int number = 0;
  while (!f.atEnd()) {
    ++number;
    // Blank and comment lines are counted too, so an error names the file's own line number.
    const QByteArray line = f.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype colon = line.indexOf(':');
    const QString user = QString::fromUtf8(line.left(colon));
    // A line needs a valid name before its first colon and a hash starting with "$". One bad line
    // empties the map, so a half-read file is never used.
    if (colon <= 0 || !ValidName(user) || !line.mid(colon + 1).startsWith('$')) {
      if (error) *error = QStringLiteral("the users file %1 does not read at line %2").arg(path).arg(number);
      fHashes.clear();
      return false;
    }
    fHashes.insert(user, line.mid(colon + 1));
  }
  return true;
}

bool TWebUsers::Save(const QString& path, QString* error) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("cannot write the users file %1: %2").arg(path, f.errorString());
    return false;
  }
  // The owner may read and write, the group may only read, and others get nothing.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  QStringList names = fHashes.keys();
  names.sort();
  f.write("# sondel-web users: name:yescrypt hash (sondel-web passwd USER)\n");
  for (const QString& name : names) f.write(name.toUtf8() + ':' + fHashes.value(name) + '\n');
  if (!f.commit()) {
    if (error) *error = QStringLiteral("cannot write the users file %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

bool TWebUsers::SetPassword(const QString& user, const QByteArray& password, QString* error) {
  if (!ValidName(user)) {
    if (error) *error = QStringLiteral("user names are 1 to 64 letters, digits, \".\", \"_\" or \"-\"");
    return false;
  }
  // The same limits Verify applies: 1 to kMaxPasswordBytes bytes with no NUL, since crypt_r takes
  // the password as a C string.
  if (password.isEmpty() || password.size() > kMaxPasswordBytes || password.contains('\0')) {
    if (error) *error = QStringLiteral("the password must be 1 to %1 bytes").arg(kMaxPasswordBytes);
    return false;
  }
  const QByteArray hash = CryptHash(password, NewYescryptSetting());
  if (hash.isEmpty()) {
    if (error) *error = QStringLiteral("the password could not be hashed (libxcrypt without yescrypt?)");
    return false;
  }
  fHashes.insert(user, hash);
  return true;
}

bool TWebUsers::Verify(const QString& user, const QByteArray& password) const {
  const auto it = fHashes.constFind(user);
  // Unknown users are checked against the dummy hash. The length and NUL check comes after the
  // hash is chosen but before any hashing, so a refused password is answered without hashing for
  // any user.
  const QByteArray& stored = it == fHashes.constEnd() ? DummyHash() : *it;
  if (password.isEmpty() || password.size() > kMaxPasswordBytes || password.contains('\0')) return false;
  const QByteArray hash = CryptHash(password, stored);
  // A hash matching the dummy one still fails, because it must also belong to a real user.
  return it != fHashes.constEnd() && !hash.isEmpty() && SameBytes(hash, stored);
}
