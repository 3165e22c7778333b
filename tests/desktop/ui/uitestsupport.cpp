#include "uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <future>

TScriptedService::TScriptedService() {
  std::promise<quint16> ready;
  auto port = ready.get_future();
  fThread = std::thread([this, &ready] { Run(&ready); });
  fPort = port.get();
}

TScriptedService::~TScriptedService() {
  fStop = true;
  fThread.join();
}

void TScriptedService::SetReply(const QString& command, const QStringList& lines) {
  QMutexLocker lock(&fMutex);
  for (auto& reply : fReplies)
    if (reply.first == command) {
      reply.second = lines;
      return;
    }
  fReplies.append({command, lines});
}

void TScriptedService::ClearReply(const QString& command) {
  QMutexLocker lock(&fMutex);
  fReplies.removeIf([&](const auto& reply) { return reply.first == command; });
}

QStringList TScriptedService::Received() const {
  QMutexLocker lock(&fMutex);
  return fReceived;
}

QStringList TScriptedService::ReplyFor(const QString& line) const {
  QMutexLocker lock(&fMutex);
  for (const auto& reply : fReplies)
    if (line.startsWith(reply.first)) return reply.second;
  return {};
}

void TScriptedService::Run(std::promise<quint16>* ready) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  ready->set_value(server.serverPort());
  while (!fStop) {
    if (!server.waitForNewConnection(50)) continue;
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    if (!peer) continue;
    peer->write("220 Sondel scripted service\r\n");
    peer->waitForBytesWritten(2000);
    QByteArray buffer;
    while (!buffer.contains("\r\n") && peer->state() == QAbstractSocket::ConnectedState) {
      if (!peer->waitForReadyRead(5000)) break;
      buffer += peer->readAll();
    }
    const QString line = QString::fromLatin1(buffer.left(buffer.indexOf("\r\n")));
    {
      QMutexLocker lock(&fMutex);
      fReceived.append(line);
    }
    const QStringList reply = ReplyFor(line);
    if (reply.isEmpty()) {
      peer->abort();  // nothing scripted: the service goes away
      continue;
    }
    for (const QString& text : reply) peer->write(text.toLatin1() + "\r\n");
    peer->waitForBytesWritten(2000);
    // The client says goodbye ("QUIT ") and closes; give it the time to.
    peer->waitForReadyRead(2000);
    peer->disconnectFromHost();
    if (peer->state() != QAbstractSocket::UnconnectedState) peer->waitForDisconnected(1000);
  }
}

TUiTestEnvironment::TUiTestEnvironment() {
  qputenv("SONDEL_REGISTRY_DIR", fRegistry.path().toLocal8Bit());
  qputenv("SONDEL_APP_DIR", fApp.path().toLocal8Bit());
  fSettings = std::make_unique<TSondelSettingsScope>();
  gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.1"));
  gSondelSettings->SetShowSplash(false);
  fClient = std::make_unique<TTcpClientScope>();
  gTcpClient->SetServer(QString(), Service.Port());
  gTcpClient->SetTimeouts(15000, 15000);  // generous: the machine may be busy
  fPreviousHook = SetMessageDlgHook([](const TMessageDlgCall& call) {
    qWarning("unexpected message box: %s", qPrintable(call.Text));
    for (auto button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (call.Buttons & button) return button;
    return QMessageBox::NoButton;
  });
}

TUiTestEnvironment::~TUiTestEnvironment() {
  SetMessageDlgHook(fPreviousHook);
  fClient.reset();
  fSettings.reset();
}

TMessageDlgRecorder::TMessageDlgRecorder() {
  fPrevious = SetMessageDlgHook([this](const TMessageDlgCall& call) {
    Calls.append(call);
    if (!fAnswers.isEmpty()) return fAnswers.takeFirst();
    for (auto button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (call.Buttons & button) return button;
    return QMessageBox::NoButton;
  });
}

TMessageDlgRecorder::~TMessageDlgRecorder() { SetMessageDlgHook(fPrevious); }

QStringList TMessageDlgRecorder::Texts() const {
  QStringList texts;
  for (const auto& call : Calls) texts.append(call.Text);
  return texts;
}
