/*
 * Runs the SMTP test through TestSmtpServer and turns its answer into one text: the error when it
 * fails, otherwise the greeting, followed by the sign-in answer on a new line when there is one.
 */
#include "common/webalarm/smtpprobe.h"

#include "common/mail/smtpclient.h"
#include "common/sondelsettings.h"

bool ProbeSMTPServer(const TSmtpSettings& aServer, QString& aOutput, bool* aReached) {
  TSmtpAnswer answer;
  QString error;
  const bool ok = TestSmtpServer(aServer, &answer, &error);
  if (aReached) *aReached = answer.reached;
  aOutput = !ok                       ? error
            : answer.signIn.isEmpty() ? answer.greeting
                                      : answer.greeting + QStringLiteral("\r\n") + answer.signIn;
  return ok;
}

bool CheckSMTPServer(QString& aOutput) {
  aOutput.clear();
  // Without a settings store there is nothing to test, so the output stays empty and the result is
  // false.
  if (!gSondelSettings) return false;
  return ProbeSMTPServer(ReadSmtpSettings(*gSondelSettings), aOutput);
}
