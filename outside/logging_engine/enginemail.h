#pragma once
// A plain SMTP sender for the engine's alarm mails (no authentication, no
// TLS: the relay of the site's own network, as the SMTPHost setting names it).
#include <QString>
#include <QStringList>

struct TMailMessage {
  QString from;
  QStringList to;
  QString subject;
  QString body;
};

// Addresses from an alarm contact list ("a@b; c@d, e@f"); entries that
// could smuggle SMTP commands or headers are left out.
QStringList MailAddresses(const QString& list);
// host or host:port (default 25). Blocking, each step bounded by timeoutMs.
// On failure `error` tells the step and the server's answer.
bool SendMail(const QString& server, const TMailMessage& message, QString& error, int timeoutMs = 10000);
