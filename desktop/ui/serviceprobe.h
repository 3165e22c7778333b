#pragma once
// How the tray controller asks a logging service for its version. The program
// uses the protocol client; tests may put anything behind it.
#include <QString>
#include <QStringList>

class IServiceProbe {
 public:
  virtual ~IServiceProbe() = default;
  // True when the service at host answered with a version of exactly four parts.
  virtual bool GetVersion(QStringList& parts, const QString& host) = 0;
};

// Asks through gTcpClient.
class TTcpServiceProbe : public IServiceProbe {
 public:
  bool GetVersion(QStringList& parts, const QString& host) override;
};
