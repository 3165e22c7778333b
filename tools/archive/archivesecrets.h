#pragma once
// A database password written into a connection URL: found, so it can be
// warned about and blanked from the process's arguments. (Marking the
// process non-dumpable and wiping buffers: platform/secretmemory.h.)
#include <QString>

// Whether a libpq connection string or URI carries a password.
bool ConnectionHasPassword(const QString& conninfo);
// Overwrites the argument after every --db whose URL carries a password,
// so /proc/PID/cmdline no longer shows it; answers whether there was one.
bool BlankPasswordArguments(int argc, char** argv);
