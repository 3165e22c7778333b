/*
 * Builds a monthly PDF report for one transmitter's receiver by running the sondel-report program
 * from this executable's folder into a temporary folder, then returns the file's bytes as a
 * download.
 */
#include "tools/web/reportmaker.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tools/web/sitemonitor.h"

TWebReply TReportMaker::Report(const TSiteTransmitter& tx, const QUrlQuery& query) {
  // Without year and month the previous calendar month is used; in January that is December of the
  // year before.
  const QDate previous = QDate::currentDate().addMonths(-1);
  bool okYear = true, okMonth = true;
  const QString y = query.queryItemValue(QStringLiteral("year")), m = query.queryItemValue(QStringLiteral("month"));
  const int year = y.isEmpty() ? previous.year() : y.toInt(&okYear);
  const int month = m.isEmpty() ? previous.month() : m.toInt(&okMonth);
  if (!okYear || !okMonth || year < 1990 || year > 2200 || month < 1 || month > 12)
    return ErrorReply(400, QStringLiteral("year and month are a month such as year=2026&month=11"));
  // The folder and the PDF inside it are removed when dir goes out of scope, which happens after
  // the bytes have been read.
  QTemporaryDir dir;
  if (!dir.isValid()) return ErrorReply(500, QStringLiteral("no temporary folder for the report"));
  const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));  // drawing without a display
  p.setProcessEnvironment(env);
  // Arguments go to the program as they are: no shell reads them.
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sondel-report"),
          {QStringLiteral("monthly"), QStringLiteral("--year"), QString::number(year), QStringLiteral("--month"),
           QString::number(month), QStringLiteral("--receiver"), tx.receiver, QStringLiteral("--pdf"), pdf});
  // Waits up to two minutes; a late process is killed and then waited for before the error is
  // returned.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return ErrorReply(500, QStringLiteral("the report was not made in time"));
  }
  QFile f(pdf);
  if (p.exitStatus() != QProcess::NormalExit || !f.open(QIODevice::ReadOnly) || f.size() == 0) {
    // Only the first line of the program's stderr is shown, so the reason fits on one line.
    const QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
    return ErrorReply(404,
                      QStringLiteral("no report for %1-%2: %3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(why));
  }
  TWebReply r;
  r.type = "application/pdf";
  r.body = f.readAll();
  r.headers << qMakePair(
      QByteArray("Content-Disposition"),
      QStringLiteral("attachment; filename=\"report-%1-%2-%3.pdf\"")
          .arg(QString(tx.receiver).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_")))
          .arg(year)
          .arg(month, 2, 10, QLatin1Char('0'))
          .toLatin1());
  r.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"));
  return r;
}
