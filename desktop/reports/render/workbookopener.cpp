#include "workbookopener.h"

#include <QDesktopServices>
#include <QUrl>

#include "nvexcel.h"

void InstallDesktopWorkbookOpener() {
  TExcelSession::SetWorkbookOpener(
      [](const QString& fileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); });
}
