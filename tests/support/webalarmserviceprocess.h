#pragma once
// The web alarm service program on a free port of 127.0.0.1, with its
// subscriber file and store in a folder of the test's.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class TWebAlarmServiceProcess {
 public:
  TWebAlarmServiceProcess(const QString& folder, const QByteArray& subscribers);
  ~TWebAlarmServiceProcess();

  void WriteSubscribers(const QByteArray& text);
  QString SubscriberFile() const { return fFolder + QStringLiteral("/subscribers.txt"); }
  QString StoreFolder() const { return fFolder + QStringLiteral("/store"); }

  // Starts the program; the port 0 picks a free one.
  bool Start(quint16 port = 0);
  void Stop();
  // Arguments added after the listen address, subscriber file and store.
  void SetExtraArguments(const QStringList& arguments) { fExtraArguments = arguments; }
  QString Url() const { return fUrl; }
  quint16 Port() const { return fPort; }
  QProcess& Process() { return fProcess; }
  QByteArray Store() const;

 private:
  QString fFolder;
  QStringList fExtraArguments;
  QProcess fProcess;
  QString fUrl;
  quint16 fPort = 0;
};

// The alarm service account in the settings store.
void SetAlarmgateAccount(const QString& servers, const QString& sid, const QString& pass);
