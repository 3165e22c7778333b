/*
 * Settings here are read from a fixed hive and key through ReadFixedString and ReadFixedInteger.
 * These open a local TRegistry per call and return the caller's default when no key yields a
 * readable value. The user hive holds the last page. The machine hive holds the log rate and the
 * docs path, each with a legacy subkey of its own name. The page is written directly, the log rate
 * and docs path through the registry setters, and LogsPath goes through the general string
 * accessors.
 */
#include "common/sondelsettings.h"

// Settings with a fixed place, whatever the storage mode.

namespace {

const QString kBaseKey = QStringLiteral("\\Software\\Nordvane\\Sondel");

}  // namespace

// Reads the value from the base key of the hive; when the base key lacks it,
// from the value of the same name in the legacy subkey of that name.
QString TRfConfiguration::ReadFixedString(THive hive, const QString& name, const QString& legacySubkey,
                                          const QString& def) const {
  TRegistry reg(hive);
  for (const QString& key : {kBaseKey, legacySubkey.isEmpty() ? QString() : kBaseKey + u'\\' + legacySubkey}) {
    // An empty legacy subkey ends the search after the base key.
    if (key.isEmpty()) break;
    if (reg.KeyExists(key) && reg.OpenKeyReadOnly(key)) {
      bool ok = false;
      const QString v = reg.ValueExists(name) ? reg.ReadString(name, &ok) : QString();
      reg.CloseKey();
      // ok stays false when the value is absent or unreadable, so the next key is tried.
      if (ok) return v;
    }
  }
  return def;
}

int TRfConfiguration::ReadFixedInteger(THive hive, const QString& name, const QString& legacySubkey, int def) const {
  TRegistry reg(hive);
  for (const QString& key : {kBaseKey, legacySubkey.isEmpty() ? QString() : kBaseKey + u'\\' + legacySubkey}) {
    if (key.isEmpty()) break;
    if (reg.KeyExists(key) && reg.OpenKeyReadOnly(key)) {
      bool ok = false;
      const int v = reg.ValueExists(name) ? reg.ReadInteger(name, &ok) : 0;
      reg.CloseKey();
      if (ok) return v;
    }
  }
  return def;
}

int TRfConfiguration::LastActivePage() const {
  return ReadFixedInteger(gHiveRootUser, QStringLiteral("LastPage"), QString(), 0);
}

void TRfConfiguration::SetLastActivePage(int value) {
  TRegistry reg(gHiveRootUser);
  // Written straight to the user's base key, where LastActivePage reads it back.
  if (reg.OpenKey(kBaseKey, true)) reg.WriteInteger(QStringLiteral("LastPage"), value);
  reg.CloseKey();
}

int TRfConfiguration::LogChangeRate() const {
  return ReadFixedInteger(gHiveRootSystem, QStringLiteral("LogRate"), QStringLiteral("LogRate"), 0);
}

void TRfConfiguration::SetLogChangeRate(int value) {
  SetIntegerValueRegistry(QString(), QStringLiteral("LogRate"), value);
}

QString TRfConfiguration::DocsPath() const {
  return ReadFixedString(gHiveRootSystem, QStringLiteral("DocsPath"), QStringLiteral("DocsPath"), GetSafeDocsPath());
}

void TRfConfiguration::SetDocsPath(const QString& value) {
  SetStringValueRegistry(QString(), QStringLiteral("DocsPath"), value);
}

QString TRfConfiguration::LogsPath() const {
  // A trailing separator is added on read, so callers can append a file name directly.
  return IncludeTrailingSeparator(GetStringValue(QStringLiteral("LogsPath"), QStringLiteral("/var/lib/sondel/logs")));
}

void TRfConfiguration::SetLogsPath(const QString& value) { SetStringValue(QStringLiteral("LogsPath"), value); }
