#pragma once
// Taking data files into the archive: every scan verified, the new scans of
// a file loaded with COPY together with the file's ingest record in one
// transaction, so an interrupted load leaves the archive as it was.
#include <QByteArray>
#include <QString>
#include <QPair>
#include <QSet>
#include <QStringList>

class TArchiveDb;
class TRfDataFetcher;

enum class TLoadOutcome { Loaded, Unchanged, Changed, Failed };

struct TLoadTotals {
  int loaded = 0, unchanged = 0, changed = 0, failed = 0;
  long long rows = 0, scans = 0;
};

class TArchiveLoader {
 public:
  explicit TArchiveLoader(TArchiveDb& db) : fDb(db) {}

  // Finds or makes the site; false when the database refuses.
  bool SetSite(const QString& site, QString* error = nullptr);
  // Loads the scans of one data file not yet in the archive. name is the
  // file's name as listed (a folder part is allowed); message tells what was
  // done or why not.
  TLoadOutcome LoadFile(const QString& name, const QByteArray& bytes, QString* message);
  // The local files of an import, in name order.
  bool ImportFiles(const QStringList& paths, TLoadTotals& totals, QStringList& messages);
  // Every file the service lists, downloaded through fetcher.
  bool PullFiles(TRfDataFetcher& fetcher, TLoadTotals& totals, QStringList& messages, QString* error = nullptr);

 private:
  bool ReceiverId(const QString& receiver, int& id, QString* error);
  TArchiveDb& fDb;
  int fSiteId = 0;
  bool fHypertable = false;
  QSet<QPair<int, int>> fPartitions;  // months whose partition exists
};
