#pragma once
// The words the pages use for a logging service that does not answer.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TServiceStatus;

// "no connection" with the time of the last answer, for a status cell.
QString NoConnectionText(const TServiceStatus& status);
// The lines a report page shows instead of a report it cannot get.
QStringList NoConnectionReport(const TServiceStatus& status);
// A reading the service gave before it stopped answering, marked with its time.
QString StaleReading(const QString& reading, const QDateTime& when);
