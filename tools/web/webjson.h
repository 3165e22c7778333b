#pragma once
// Small helpers for the JSON the API answers.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "platform/daynumber.h"

// A value rounded to the given decimals, so 21.299999 reads 21.3.
double Rounded(double v, int decimals);
// ISO 8601 with the offset from UTC, local time of this machine.
QString TimeJson(TDateTime t);
QString MsJson(qint64 msSinceEpoch);
QByteArray Compact(const QJsonObject& o);
