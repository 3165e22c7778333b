#pragma once
// The audit trail: who changed what, when, and from what to what. Entries are
// lines of JSON appended to audit.log in the folder "audit" beside the machine
// store (/var/lib/sondel/audit installed). Each entry carries the SHA-256 of
// the line before it, so an edited, removed or reordered line breaks the
// chain; audit.head holds the last entry's number and hash, so a cut tail
// shows too. The file rolls over by month into audit-YYYY-MM.log, and the new
// file's first entry chains on from the old file's last.
#include <optional>
#include <vector>

#include <QJsonValue>
#include <QString>

struct TAuditEntry {
  QString event;  // "setting", "component", "logging", "damaged-file", "report", "sign-in"
  QString key;    // what changed: a setting's path, a file, a user
  std::optional<QJsonValue> oldValue, newValue;
  bool secret = false;  // a protected value: recorded as changed, without either value
  QString detail;
};

// Who makes the change. Actor() is this process; the logging service fills
// one in from a connected program's credentials when it appends for it.
struct TAuditActor {
  QString user;
  qint64 uid = -1;
  qint64 pid = -1;
  QString program;
};
TAuditActor AuditSelf();

// The folder beside MachineStoreFolder(); $SONDEL_AUDIT_DIR when set.
QString AuditFolder();
QString AuditLogPath();

// Appends the entries under the trail's lock, flushed to disk. When this
// process may not write the trail (a member of the group changing site
// settings), the entries go to the logging service, which appends them in
// the caller's name. False with a reason when neither can record them:
// callers then leave the change undone.
bool AppendAudit(const std::vector<TAuditEntry>& entries, QString* error = nullptr);
bool AppendAuditAs(const std::vector<TAuditEntry>& entries, const TAuditActor& actor, QString* error = nullptr);

// The socket in the audit folder where the logging service takes entries.
QString AuditSocketPath();
