/*
 * Holds the installed data fetcher; until one is installed, and after a nullptr, a null fetcher
 * answers that no file or list is available.
 */
#include "desktop/data/rfdatafetcher.h"

namespace {
class TNullDataFetcher final : public TRfDataFetcher {
 public:
  void FetchDataFile(const QString&, QString& localPath) override { localPath.clear(); }
  bool GetFileList(QStringList&) override { return false; }
};

TNullDataFetcher gNullFetcher;
TRfDataFetcher* gCurrent = &gNullFetcher;
}  // namespace

TRfDataFetcher* gDataFetcher() { return gCurrent; }

void SetDataFetcher(TRfDataFetcher* fetcher) { gCurrent = fetcher ? fetcher : &gNullFetcher; }
