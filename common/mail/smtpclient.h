#pragma once
// Mail through libcurl's SMTP: STARTTLS or TLS from the first byte with the
// server's certificate and name checked, sign-in as the server offers it
// (PLAIN, LOGIN, ...), and a bounded wait for each answer of the server.
// Blocking; any thread may call it.
#include "common/mail/smtpsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TMailEnvelope {
  QString from;
  QStringList to;
  QByteArray text;  // the whole message, CR LF line ends (MailText)
};

// The server's own words, for the operator; what we send (the sign-in
// above all) is never kept.
struct TSmtpAnswer {
  bool reached = false;  // the server greeted
  QString greeting;
  QString signIn;  // its answer to the sign-in; empty without one
  QString last;    // the last answer before we hung up
};

bool SendSmtpMail(const TSmtpSettings& server, const TMailEnvelope& mail, TSmtpAnswer* answer = nullptr,
                  QString* error = nullptr);

// The mail server test: greeting, TLS and sign-in as for a mail, then NOOP.
bool TestSmtpServer(const TSmtpSettings& server, TSmtpAnswer* answer = nullptr, QString* error = nullptr);
