#pragma once
// The audit trail's file format: one JSON object a line, chained by the
// SHA-256 (hex) of the line before. Reading and checking the chain.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/auditlog.h"

// Hex SHA-256 of a line without its line feed; 64 zeros before the first line.
QByteArray AuditHash(const QByteArray& line);
qint64 AuditEntrySeq(const QByteArray& line);     // 0 when none
QString AuditEntryMonth(const QByteArray& line);  // "yyyy-MM" of its UTC time
// The last line of the newest audit-YYYY-MM.log in the folder, empty when none.
QByteArray LastRolledLine(const QString& folder);

// An entry as a program sends it to the logging service, and back.
QJsonObject AuditEntryToRequest(const TAuditEntry& e);
bool AuditEntryFromRequest(const QJsonObject& o, TAuditEntry& e, QString* error = nullptr);

// The trail's files, oldest first: the rolled-over months, then audit.log.
QStringList AuditFiles(const QString& folder);

struct TAuditRecord {
  QString file;
  int line = 0;  // 1-based within file
  QJsonObject entry;
};
// Every entry of the trail, oldest first. False with the place when a line
// is not an entry.
bool ReadAuditTrail(const QString& folder, std::vector<TAuditRecord>& records, QString* error = nullptr);

// Walks the chain. True when intact; otherwise false and `problem` names the
// first entry that does not match and why.
bool VerifyAuditTrail(const QString& folder, QString& problem, qint64* entries = nullptr);

// An entry's value as text, and its change as an operator reads it
// ("8 -> 25", "set to Freezer", "changed (protected value)").
QString AuditValueText(const QJsonValue& v);
QString AuditChangeText(const QJsonObject& entry);
// A key against a part of it, or a pattern with * and ?; any letter case.
bool AuditKeyMatches(const QString& key, const QString& pattern);

// One line for a monthly report's footer: whether the trail verified when the
// report was made, and how many entries fall in the month.
QString AuditFooterText(int year, int month);
