/*
 * Writes a one-line subscriber file into a temporary folder and runs the web alarm service on a
 * thread of its own. The constructor blocks until that thread reports a port or an error through a
 * promise.
 */
#include "tests/desktop/ui/webalarmfixture.h"

#include "outside/webalarm_service/webalarmservice.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <future>

TWebAlarmUnderTest::TWebAlarmUnderTest(const QString& sid, const QString& passcode, const QString& systems) {
  const QString subscribers = fDir.path() + QStringLiteral("/subscribers.txt");
  QFile file(subscribers);
  if (!file.open(QIODevice::WriteOnly)) {
    fError = QStringLiteral("cannot write ") + subscribers;
    return;
  }
  file.write(QStringLiteral("%1 %2 %3\n").arg(sid, passcode, systems).toUtf8());
  file.close();
  // The promise is shared so the thread's lambda can hold it by value. get() below waits for the
  // single set_value, which comes from either the failure path or the listen path.
  auto ready = std::make_shared<std::promise<std::pair<quint16, QString>>>();
  auto done = ready->get_future();
  const QString store = fDir.path() + QStringLiteral("/store");
  fThread.reset(QThread::create([subscribers, store, ready] {
    TWebAlarmService service(subscribers, store);
    QString error;
    if (!service.Open(error)) {
      ready->set_value({0, error});
      return;
    }
    // Port 0 asks for any free loopback port. A returned 0 means listening failed, and the thread
    // then ends without starting an event loop.
    const quint16 port = service.Listen(QHostAddress::LocalHost, 0);
    ready->set_value({port, port ? QString() : QStringLiteral("cannot listen")});
    if (!port) return;
    QEventLoop loop;
    loop.exec();
  }));
  fThread->start();
  const auto result = done.get();
  fPort = result.first;
  fError = result.second;
}

TWebAlarmUnderTest::~TWebAlarmUnderTest() {
  if (!fThread) return;
  // quit() ends the event loop run by exec(). wait() lets the service be destroyed on its own
  // thread before the members, the temporary folder among them, go.
  fThread->quit();
  fThread->wait();
}
