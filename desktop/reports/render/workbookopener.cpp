/*
 * Registers a callback so TExcelSession opens written workbooks through the desktop's URL handler.
 */
#include "desktop/reports/render/workbookopener.h"

#include <QDesktopServices>
#include <QUrl>

#include "desktop/reports/nvexcel.h"

void InstallDesktopWorkbookOpener() {
  TExcelSession::SetWorkbookOpener(
      [](const QString& fileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); });
}
