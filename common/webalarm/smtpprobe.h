#pragma once
#include <QString>

// Probes the mail server of the "SMTPHost" setting: connects to port 25 with a
// 10000 ms connect time-out and reads one line, its greeting, into aOutput.
// True when the connection was made. Never throws.
bool CheckSMTPServer(QString& aOutput);

// The same probe against a given host and port (the setting's host uses 25).
bool ProbeSMTPServer(const QString& aHost, quint16 aPort, QString& aOutput, int aConnectTimeoutMs = 10000);
