#pragma once
// A read-only text area for the reports of the logging service.
#include <QPlainTextEdit>
#include <QStringList>

QPlainTextEdit* NewReportMemo(const QString& name, bool readOnly, QWidget* parent);
// Replaces the text with lines.
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines);
