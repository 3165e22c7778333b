#pragma once
// What the data collector needs from the logging service: the names of the
// data files it holds, and a copy of one of them in the temporary folder.
// The service link installs the real fetcher; until then a null fetcher
// answers that nothing is available.

#include <QString>
#include <QStringList>

class TRfDataFetcher {
 public:
  virtual ~TRfDataFetcher() = default;
  // Downloads a data file as the service lists it (it may hold a folder part
  // with "\" separators). localPath: where the copy was put, or empty when
  // the service has no data under that name. The caller owns the file and
  // checks that it exists before reading it.
  virtual void FetchDataFile(const QString& fileName, QString& localPath) = 0;
  // Appends the service's data file names to names (not cleared); true when
  // at least one came.
  virtual bool GetFileList(QStringList& names) = 0;
};

// Never null.
TRfDataFetcher* gDataFetcher();
// Installs a fetcher (not owned); nullptr restores the null fetcher.
void SetDataFetcher(TRfDataFetcher* fetcher);
