#pragma once
#include <QString>

#include "common/mail/smtpsettings.h"

// The mail server test of the alarm page: connects to the server of the
// settings ("SMTPHost", "SMTPPort", "SMTPSecurity", ...), sets up TLS and
// signs in as they say, each step bounded. True when all of it worked;
// aOutput then holds the server's greeting (and its answer to the sign-in),
// otherwise why it failed with the server's answer. Never throws.
bool CheckSMTPServer(QString& aOutput);
bool ProbeSMTPServer(const TSmtpSettings& aServer, QString& aOutput, bool* aReached = nullptr);
