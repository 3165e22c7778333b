/*
 * Cleans receiver names of trailing copy marks and checks site names against the archive's rules.
 */
#include "tools/archive/archivenames.h"

#include <QRegularExpression>

QString NormalReceiverName(const QString& receiver) {
  static const QRegularExpression kCopyMark(
      QStringLiteral(R"((\s*-\s*copy(\s*\(\d+\))?|\s+copy(\s+\d+)?|\s*\((copy(\s+\d+)?|\d+)\))$)"),
      QRegularExpression::CaseInsensitiveOption);
  QString name = receiver.trimmed();
  // Each pass strips one mark, so "R1 (copy) (2)" ends as "R1"; a mark starting at position 0, as
  // in "(1)", is kept as the whole name.
  for (;;) {
    const QRegularExpressionMatch m = kCopyMark.match(name);
    if (!m.hasMatch() || m.capturedStart() == 0) return name;
    name.truncate(m.capturedStart());
  }
}

QString SiteNameProblem(const QString& name) {
  bool printable = !name.isEmpty() && name.size() <= 200 && name.trimmed() == name;
  for (QChar c : name) printable = printable && c.isPrint();
  if (printable) return {};
  return QStringLiteral("a site name is 1 to 200 printable characters, without spaces at either end");
}
