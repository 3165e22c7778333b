#pragma once
// Subscribers of the web alarm service stand-in, read from a text file:
//
//   # comment
//   SID  PASSCODE  [SYSTEM-NAME ...]
//
// one subscriber a line, fields separated by blanks or tabs. The system names
// are the beacon names the subscriber may report; "*" accepts any name. The
// file is read again whenever it changes, so systems are added by editing it.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

struct TWebAlarmSubscriber {
  QString SID;
  QString Passcode;
  QStringList Systems;
  bool KnowsSystem(const QString& aName) const;
};

class TWebAlarmSubscribers {
 public:
  explicit TWebAlarmSubscribers(const QString& aFileName);
  // Reads the file (again when it changed since the last read). False with
  // aError set when it cannot be read or holds a bad line; the previous
  // list then stays in force.
  bool Refresh(QString* aError = nullptr);
  std::optional<TWebAlarmSubscriber> Find(const QString& aSID);
  int Count() const { return int(fBySID.size()); }

  static bool Parse(const QByteArray& aText, QHash<QString, TWebAlarmSubscriber>& aOut, QString* aError);

 private:
  QString fFileName;
  QDateTime fStamp;
  qint64 fSize = -1;
  QHash<QString, TWebAlarmSubscriber> fBySID;
};
