#pragma once
// The web alarm service stand-in on a loopback port, on a thread of its own
// (the program's HTTP calls block the test's thread), with one subscriber.
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QThread;

class TWebAlarmUnderTest {
 public:
  // systems: the beacon names the subscriber may report ("*" any).
  TWebAlarmUnderTest(const QString& sid, const QString& passcode, const QString& systems);
  ~TWebAlarmUnderTest();
  bool Started() const { return fPort != 0; }
  QString Error() const { return fError; }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort); }

 private:
  QTemporaryDir fDir;
  std::unique_ptr<QThread> fThread;
  quint16 fPort = 0;
  QString fError;
};
