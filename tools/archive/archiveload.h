#pragma once
// Taking data files into the archive: every scan verified, the new readings
// of a file loaded together with the file's ingest record in one
// transaction, so an interrupted load leaves the archive as it was. A
// reading is kept once per site, transmitter and minute, whichever file
// (copy, renamed file, second receiver) brings it.
#include <QByteArray>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "tools/archive/archivetime.h"

class TArchiveDb;
class TRfDataFetcher;

enum class TLoadOutcome { Loaded, Unchanged, Changed, Failed };

struct TLoadTotals {
  int loaded = 0, unchanged = 0, changed = 0, failed = 0;
  int withLosses = 0;  // loaded, but damaged scans were left out
  long long rows = 0, scans = 0;
};

class TArchiveLoader {
 public:
  explicit TArchiveLoader(TArchiveDb& db) : fDb(db) {}

  // Finds or makes the site; a new site gets zone (empty: the machine's),
  // an existing one changes to it when zone is given. False when the name
  // or zone is refused or the database fails.
  bool SetSite(const QString& site, const QString& zone, QString* error = nullptr);
  // Loads the readings of one data file not yet in the archive. name is the
  // file's name as listed (a folder part is allowed); message tells what was
  // done or why not; lost (when given) is set when damaged scans were left out.
  TLoadOutcome LoadFile(const QString& name, const QByteArray& bytes, QString* message, bool* lost = nullptr);
  // The local files of an import, in name order.
  bool ImportFiles(const QStringList& paths, TLoadTotals& totals, QStringList& messages);
  // Every file the service lists, downloaded through fetcher.
  bool PullFiles(TRfDataFetcher& fetcher, TLoadTotals& totals, QStringList& messages, QString* error = nullptr);

 private:
  bool ReceiverId(const QString& receiver, int& id, QString* error);
  TArchiveDb& fDb;
  int fSiteId = 0;
  QString fZone;
  bool fHypertable = false;
  double fActivation = 0;             // ΔH/R of the per-day sums' MKT terms
  QSet<QPair<int, int>> fPartitions;  // months (of UTC) whose partition exists
};

// The exit status of an import or pull: 0 all loaded, 1 a file failed or
// changed in its loaded part, 3 loaded with losses.
int LoadExitStatus(const TLoadTotals& totals);
