#pragma once
// The commands of sondel-audit, callable from tests.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct TAuditListOptions {
  QDateTime since, until;  // invalid: open
  QString keyPattern;      // wildcards * and ?, or a part of the key; any case
  QString format = QStringLiteral("text");
};

enum TAuditExit { aeOk = 0, aeBroken = 1, aeUsage = 2, aeUnreadable = 3 };

// Parses "2026-12-01", "2026-12-01T08:00", "2026-12-01 08:00:00" (local time)
// or ISO times with an offset or "Z". Invalid when none fits.
QDateTime ParseAuditTime(const QString& text);

int ListAudit(const QString& folder, const TAuditListOptions& options, QTextStream& out, QTextStream& err);
int VerifyAudit(const QString& folder, QTextStream& out, QTextStream& err);
