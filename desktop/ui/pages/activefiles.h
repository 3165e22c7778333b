#pragma once
// The data files the logging service is writing now (today's, or this hour's
// when files change hourly, of every receiver), found where the naming rule
// puts them: flat in the data folder or in its "YYYY-MM" month folder.
#include <QString>
#include <QStringList>

#include "platform/daynumber.h"

// Paths relative to folder ("2026-12/2026-Dec-13_USB8.drc"), "/" separated.
QStringList ActiveDataFiles(const QString& folder, TDateTime now);

// Copies each file to the same relative place under to and compares the copy
// with its source. The names that failed, with why, go to failures; true when
// there were none.
bool CopyActiveDataFiles(const QString& from, const QString& to, const QStringList& files, QStringList& failures);
