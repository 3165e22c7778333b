#include "common/webalarm/smtpprobe.h"

#include "common/sondelsettings.h"
#include "platform/ansi.h"

#include <QTcpSocket>

bool ProbeSMTPServer(const QString& aHost, quint16 aPort, QString& aOutput, int aConnectTimeoutMs) {
  aOutput.clear();
  if (aHost.isEmpty()) return false;
  QTcpSocket socket;
  socket.connectToHost(aHost, aPort);
  if (!socket.waitForConnected(aConnectTimeoutMs)) return false;
  // One greeting line; a server that stays silent leaves the text empty.
  while (!socket.canReadLine() && socket.state() == QAbstractSocket::ConnectedState) {
    if (!socket.waitForReadyRead(aConnectTimeoutMs)) break;
  }
  QByteArray line = socket.canReadLine() ? socket.readLine() : socket.readAll();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  aOutput = FromAnsi(line);
  socket.abort();
  return true;
}

bool CheckSMTPServer(QString& aOutput) {
  aOutput.clear();
  const QString host = gSondelSettings ? gSondelSettings->AlarmSMTPHost() : QString();
  return ProbeSMTPServer(host, 25, aOutput);
}
