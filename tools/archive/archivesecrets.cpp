#include "archivesecrets.h"

#include <libpq-fe.h>
#include <sys/prctl.h>

#include <cstring>

void MakeUndumpable() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

bool ConnectionHasPassword(const QString& conninfo) {
  const QByteArray utf8 = conninfo.toUtf8();
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(utf8.constData(), &message);
  if (message) PQfreemem(message);
  if (!options) return false;
  bool has = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has = true;
  PQconninfoFree(options);
  return has;
}

bool BlankPasswordArguments(int argc, char** argv) {
  bool found = false;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--db") == 0 && ConnectionHasPassword(QString::fromLocal8Bit(argv[i + 1]))) {
      std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
      found = true;
    }
  return found;
}

void Wipe(QString& text) {
  // Only heap text can be written; literals live in read-only memory.
  if (text.data_ptr().isMutable())
    std::memset(static_cast<void*>(const_cast<QChar*>(text.constData())), 0, size_t(text.size()) * sizeof(QChar));
  text.clear();
}

void Wipe(QByteArray& bytes) {
  if (bytes.data_ptr().isMutable()) std::memset(const_cast<char*>(bytes.constData()), 0, size_t(bytes.size()));
  bytes.clear();
}
