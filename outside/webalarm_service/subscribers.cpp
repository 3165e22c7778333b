/*
 * Keeps the subscriber list read from a text file. Refresh reads the file again when its
 * modification time or size changes, Parse turns it into a map by SID, and Find refreshes before
 * each lookup.
 */
#include "outside/webalarm_service/subscribers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

bool TWebAlarmSubscriber::KnowsSystem(const QString& aName) const {
  // The "*" entry must match exactly, while other names are compared without case.
  return Systems.contains(QStringLiteral("*")) || Systems.contains(aName, Qt::CaseInsensitive);
}

TWebAlarmSubscribers::TWebAlarmSubscribers(const QString& aFileName) : fFileName(aFileName) {}

bool TWebAlarmSubscribers::Parse(const QByteArray& aText, QHash<QString, TWebAlarmSubscriber>& aOut, QString* aError) {
  static const QRegularExpression kBlanks(QStringLiteral("[ \\t]+"));
  aOut.clear();
  const QList<QByteArray> lines = aText.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    // Trimming also drops a CR at the end of CR LF lines.
    const QString line = QString::fromUtf8(lines.at(i)).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList fields = line.split(kBlanks, Qt::SkipEmptyParts);
    if (fields.size() < 2) {
      if (aError) *aError = QStringLiteral("line %1: a subscriber needs a SID and a passcode").arg(i + 1);
      return false;
    }
    TWebAlarmSubscriber s;
    s.SID = fields.at(0);
    s.Passcode = fields.at(1);
    s.Systems = fields.mid(2);
    // A repeated SID rejects the whole file; aOut then holds only the lines before it.
    if (aOut.contains(s.SID)) {
      if (aError) *aError = QStringLiteral("line %1: subscriber %2 is listed twice").arg(i + 1).arg(s.SID);
      return false;
    }
    aOut.insert(s.SID, s);
  }
  return true;
}

bool TWebAlarmSubscribers::Refresh(QString* aError) {
  const QFileInfo info(fFileName);
  if (!info.exists()) {
    if (aError) *aError = QStringLiteral("subscriber file %1 does not exist").arg(fFileName);
    return false;
  }
  // The first call always reads, since fSize starts at -1. A change that keeps both time and size
  // goes unnoticed.
  if (info.lastModified() == fStamp && info.size() == fSize) return true;
  QFile file(fFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (aError) *aError = QStringLiteral("cannot read %1: %2").arg(fFileName, file.errorString());
    return false;
  }
  QHash<QString, TWebAlarmSubscriber> parsed;
  // Parsing into a local map keeps the old list when the new file is bad.
  if (!Parse(file.readAll(), parsed, aError)) return false;
  fBySID = parsed;
  fStamp = info.lastModified();
  fSize = info.size();
  return true;
}

std::optional<TWebAlarmSubscriber> TWebAlarmSubscribers::Find(const QString& aSID) {
  // A failed refresh is ignored here, so lookups keep the last good list.
  Refresh();
  const auto it = fBySID.constFind(aSID);
  if (it == fBySID.constEnd()) return std::nullopt;
  return *it;
}
