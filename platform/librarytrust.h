#pragma once
// Which component libraries a program may load: only files that no one
// but the administrator (or, for a program not run by root, this user)
// could have put there. A library registered by someone else is refused.
#include <QString>

// True when the file is a regular file and it and every folder above it
// (links resolved) are owned by root, or by the running user when that is
// not root, and are writable by neither group nor others. Otherwise false
// with a message naming the path that fails.
bool CheckTrustedLibrary(const QString& path, QString* error = nullptr);
