/*
 * Creates the text areas that show service reports and fills them from a list of lines.
 */
#include "desktop/ui/pages/reportmemo.h"

#include <QFontDatabase>

QPlainTextEdit* NewReportMemo(const QString& name, bool readOnly, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(readOnly);
  memo->setFrameShape(QFrame::StyledPanel);
  // No wrapping keeps each report line on one row, so fixed-width columns stay aligned.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Service reports are laid out in columns.
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

// Lines are joined with newlines; an empty list clears the memo.
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines) { memo->setPlainText(lines.join(QLatin1Char('\n'))); }
