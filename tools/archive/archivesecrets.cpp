/*
 * Finds a password in a libpq connection string by letting libpq itself parse it, then masks with
 * asterisks, in place in argv, each --db value that carries one. A string libpq cannot parse
 * counts as having no password.
 */
#include "tools/archive/archivesecrets.h"

#include <libpq-fe.h>

#include <cstring>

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
  // i + 1 < argc skips a trailing --db with no value after it.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--db") == 0 && ConnectionHasPassword(QString::fromLocal8Bit(argv[i + 1]))) {
      std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
      found = true;
    }
  return found;
}
