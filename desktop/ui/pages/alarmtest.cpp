/*
 * Sends a test alarm through the service client and turns its reply into one message box. The box
 * is an error when the request was not taken, a warning when the reply's lines say mail failed,
 * and information otherwise.
 */
#include "desktop/ui/pages/alarmtest.h"

#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"

#include <QApplication>

bool SendTestAlarmAndReport(const QString& addresses) {
  QStringList reply;
  // The wait cursor covers only the blocking request and is restored before any box opens.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool taken = gTcpClient->SendTestAlarm(addresses, &reply);
  QApplication::restoreOverrideCursor();
  if (!taken) {
    // An empty reply means the service was never reached. A non-empty reply on a request not taken
    // means it answered only in part.
    const QString why =
        reply.isEmpty()
            ? QStringLiteral("Could not reach the logging service at %1.").arg(gTcpClient->GetServiceIP())
            : QStringLiteral("The logging service broke off its answer:\r\n") + reply.join(QStringLiteral("\r\n"));
    MessageDlg(QStringLiteral("The test alarm was not sent.\r\n") + why, mtError, QMessageBox::Ok);
    return false;
  }
  // The service sends mail on its own time; its words say whether it could.
  const bool refused = std::any_of(reply.cbegin(), reply.cend(), [](const QString& line) {
    // The match is by words and ignores case: one line holding "failed" marks the whole test
    // refused.
    return line.contains(QLatin1String("no mail was sent"), Qt::CaseInsensitive) ||
           line.contains(QLatin1String("failed"), Qt::CaseInsensitive);
  });
  MessageDlg((refused ? QStringLiteral("The logging service refused the test alarm:\r\n")
                      : QStringLiteral("The logging service took the test alarm:\r\n")) +
                 reply.join(QStringLiteral("\r\n")),
             refused ? mtWarning : mtInformation, QMessageBox::Ok);
  return !refused;
}
