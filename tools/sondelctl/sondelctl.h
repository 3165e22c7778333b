#pragma once
// The protocol from the shell: parses the command line, runs one client
// operation and prints what it yields. Kept apart from main() for tests.
#include <QStringList>
#include <QTextStream>

// Exit codes: 0 the operation's result was true, 1 false, 2 bad arguments.
int RunSondelCtl(const QStringList& args, QTextStream& out, QTextStream& err);
QString SondelCtlUsage();
