#pragma once
// A real mail server for the tests (Debian's python3-aiosmtpd, run by
// smtptestserver.py): STARTTLS or TLS with a certificate for 127.0.0.1 made
// by the test, a sign-in it requires, or one that stalls after its greeting.
// It writes each mail it takes, as Python's mail library reads it, to a file.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

struct TSmtpTestServerSetup {
  enum TMode { kStartTls, kTls, kPlain, kStall };
  TMode mode = kStartTls;
  quint16 port = 0;  // 0: a free one
  QString user = QStringLiteral("alarms");
  QString password = QStringLiteral("Frost-42");
};

class TSmtpTestServer {
 public:
  explicit TSmtpTestServer(TSmtpTestServerSetup setup = {});
  ~TSmtpTestServer();
  TSmtpTestServer(const TSmtpTestServer&) = delete;
  TSmtpTestServer& operator=(const TSmtpTestServer&) = delete;

  // Its certificate (Start makes it when missing), for a server that is to be down at first.
  bool MakeCertificate(QString* error = nullptr);
  // Waits until it listens; a server stopped before starts again on its port.
  bool Start(QString* error = nullptr);
  void Stop();
  quint16 Port() const { return fSetup.port; }
  const TSmtpTestServerSetup& Setup() const { return fSetup; }
  // The certificate it shows, to trust as the extra CA file.
  QString CAFile() const { return fDir.filePath(QStringLiteral("cert.pem")); }

  // Waits (at most `waitMs`) until it has taken `count` mails.
  bool WaitForMails(int count, int waitMs = 30000) const;
  QList<QJsonObject> Mails() const;

 private:
  TSmtpTestServerSetup fSetup;
  QTemporaryDir fDir;
  QProcess fProcess;
};

// Waits (at most `waitMs`) until `done` is true, looking every few milliseconds.
bool WaitUntil(const std::function<bool()>& done, int waitMs = 30000);
