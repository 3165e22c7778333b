#pragma once
// The command line of sondel-web: "passwd USER" and "serve [--listen
// ADDRESS:PORT] [--db URL]". Kept apart from main() for tests.
#include <QHostAddress>
#include <QString>
#include <QStringList>

QString SondelWebUsage();
// Runs the command; the exit status (0 done, 1 failed, 2 bad arguments).
int RunSondelWeb(const QStringList& args);

// "127.0.0.1:8087", "[::1]:8087", "0.0.0.0:80"; false when it does not read.
bool ParseListen(const QString& text, QHostAddress& address, quint16& port);

// The password for passwd: one line of standard input when that is not a
// terminal, else asked twice on the terminal without echo.
bool ReadNewPassword(const QString& user, QByteArray& password, QString* error = nullptr);
