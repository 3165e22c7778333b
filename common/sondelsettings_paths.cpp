/*
 * Derives folders, the server history, registry name lists and data file names for the settings
 * object. DataPath falls back from the session path to the archive path and then to DocsPath,
 * whose default rests on GetMyDocsPath. The server history is one CR LF separated setting that
 * ServerHistory splits and ManageRemoveServerList rewrites. Web receivers and known sensors are
 * read from names under the base registry key, and each open is paired with a close.
 */
#include "common/sondelsettings.h"

#include "platform/datapath.h"
#include "platform/datetimeformat.h"

#include <QStandardPaths>

namespace {

const QString kBaseKey = QStringLiteral("\\Software\\Nordvane\\Sondel");
const QString kReceiversWeb = QStringLiteral("ReceiversWeb");

}  // namespace

// Adds a separator only when none ends the path, and matches the path's style. "C:\data" gets a
// backslash, while "/srv/x", the mixed "C:\a/b" and an empty path get "/".
QString IncludeTrailingSeparator(const QString& path) {
  if (path.endsWith(u'/') || path.endsWith(u'\\')) return path;
  const bool backslashStyle = path.contains(u'\\') && !path.contains(u'/');
  return path + (backslashStyle ? u'\\' : u'/');
}

// --- folders ---

QString TRfConfiguration::GetMyDocsPath() const {
  TRegistry reg(gHiveRootUser);
  const QString key = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  // Once the current user's shell-folders key opens, its "Personal" value is returned even if
  // empty, and the fallbacks below are not tried.
  if (reg.OpenKeyReadOnly(key)) {
    const QString personal = reg.ReadString(QStringLiteral("Personal"));
    reg.CloseKey();
    return personal;
  }
  // No shell keeps that key here: the user's documents folder stands in for it.
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QStringLiteral("c:\\temp") : docs;
}

QString TRfConfiguration::GetSafeDocsPath() const {
  return IncludeTrailingSeparator(GetMyDocsPath()) + QStringLiteral("RFDataLogs");
}

QString TRfConfiguration::DataPath() const {
  if (!fSessionDataPath.isEmpty()) return fSessionDataPath;
  const QString archive = ArchivePath();
  if (!archive.isEmpty()) return archive;
  return DocsPath();
}

// --- service address ---

bool TRfConfiguration::IsLocal() const {
  const QString ip = ServiceIP();
  // The match is exact and case-sensitive, so "LOCALHOST" counts as remote.
  return ip == QStringLiteral("127.0.0.1") || ip == QStringLiteral("localhost");
}

QStringList TRfConfiguration::ServerHistory() const {
  // Lines end with CR LF, CR or LF; the empty text after the last break is no entry.
  QString text = ServiceIPHistory();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // Example: "a\r\nb\r\n" gives ["a", "b"], and an empty setting gives no entries.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void TRfConfiguration::ManageRemoveServerList(const QString& address) {
  QStringList history = ServerHistory();
  qsizetype found = -1;
  for (qsizetype i = 0; i < history.size(); ++i) {
    if (history[i].compare(address, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  }
  // A known address, matched case-insensitively, is taken out so it can move to the front. A new
  // one goes in front after the list is cut to its first five entries.
  if (found >= 0)
    history.removeAt(found);
  else
    while (history.size() > 5) history.removeLast();
  history.prepend(address);
  // Stored as a list's text: every line followed by CR LF.
  QString text;
  for (const QString& line : std::as_const(history)) text += line + QStringLiteral("\r\n");
  SetServiceIPHistory(text);
}

// --- web receivers and known sensors (machine registry only) ---

void TRfConfiguration::GetSectionValueList(const QString& section, QStringList& list) const {
  const QString key = kBaseKey + u'\\' + section;
  // A missing key leaves the caller's list untouched. GetReceiversWeb clears the list first, so it
  // then returns 0.
  if (fRegistry.KeyExists(key) && fRegistry.OpenKeyReadOnly(key)) {
    list = fRegistry.GetValueNames();
    fRegistry.CloseKey();
  }
}

int TRfConfiguration::GetReceiversWeb(QStringList& list) const {
  list.clear();
  GetSectionValueList(kReceiversWeb, list);
  return int(list.size());
}

bool TRfConfiguration::AddReceiversWeb(const QString& serial, const QString& address) {
  QStringList known;
  GetReceiversWeb(known);
  // An existing serial, matched case-insensitively, is never overwritten. Otherwise the result is
  // whether WriteString succeeded, and CloseKey runs even when the open failed.
  if (known.contains(serial, Qt::CaseInsensitive)) return false;
  bool written = false;
  if (fRegistry.OpenKey(kBaseKey + u'\\' + kReceiversWeb, true)) written = fRegistry.WriteString(serial, address);
  fRegistry.CloseKey();
  return written;
}

int TRfConfiguration::GetKnownSensorList(QStringList& list) const {
  if (!fRegistry.OpenKeyReadOnly(kBaseKey)) return 0;
  list = fRegistry.GetKeyNames();
  fRegistry.CloseKey();
  // The ReceiversWeb subkey sits beside the sensor subkeys, so it is left out of this list,
  // whatever its case.
  list.removeIf([](const QString& n) { return n.compare(kReceiversWeb, Qt::CaseInsensitive) == 0; });
  return int(list.size());
}

// --- data file names ---

QString TRfConfiguration::GetLogFilename(int fileType, const QString& name, TDateTime date, const QString& path) const {
  const QString folder = IncludeTrailingSeparator(path.isEmpty() ? DocsPath() : path);
  const QString datePart =
      FormatDateTime(LogChangeRate() == 1 ? QStringLiteral("yyyy-mmm-dd_hh") : QStringLiteral("yyyy-mmm-dd"), date);
  const QString ext = fileType == 1 ? QStringLiteral(".drf") : fileType == 2 ? QStringLiteral(".drc") : QString();
  const QString leaf = datePart + u'_' + name + ext;

  const QString flat = folder + leaf;
  // A file that already exists directly in the folder is returned. Otherwise the name is placed in
  // a month subfolder, joined with the separator that ends the folder.
  if (!ResolveDataPath(flat).isEmpty()) return flat;
  // New files go into month folders; the folder is not created here.
  const QChar sep = folder.back();
  return folder + FormatDateTime(QStringLiteral("YYYY-MM"), date) + sep + leaf;
}

QString TRfConfiguration::GetFilenameFromJulian(int year, int dayOfYear, const QString& path,
                                                const QString& name) const {
  // Day 1 of the year maps to 1 January itself, and the name is always built as fileType 2.
  return GetLogFilename(2, name, EncodeDate(year, 1, 1) + (dayOfYear - 1), path);
}
