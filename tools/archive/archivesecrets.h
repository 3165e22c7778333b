#pragma once
// Keeping the database password out of sight: the process cannot be dumped
// or traced by other users, a password written into a connection URL on the
// command line is warned about and blanked from the process's arguments,
// and buffers that held it are wiped.
#include <QByteArray>
#include <QString>

// prctl(PR_SET_DUMPABLE, 0): no core image, no ptrace by the same user.
void MakeUndumpable();
// Whether a libpq connection string or URI carries a password.
bool ConnectionHasPassword(const QString& conninfo);
// Overwrites the argument after every --db whose URL carries a password,
// so /proc/PID/cmdline no longer shows it; answers whether there was one.
bool BlankPasswordArguments(int argc, char** argv);
// Overwrites the text in place (every copy sharing it) and empties it.
void Wipe(QString& text);
void Wipe(QByteArray& bytes);
