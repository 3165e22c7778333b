#pragma once
// Paints a report project page by page, following the goto-page chain.

#include <QString>

#include "desktop/reports/reportmodel.h"
#include "desktop/reports/reportpaper.h"

class QPagedPaintDevice;
class QPainter;

// Paints one page with the painter's device at dpi dots per inch.
void RenderReportPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY);

// Any paged device: a PDF writer, or a printer in the desktop program. Pages
// are laid out in inches of Letter paper; on A4 each page is drawn scaled to
// fit and centred, no margins, each page in its own orientation.
bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, TReportPaper paper, QString* error);
// On the paper of the settings (ReportPaper, else the locale's).
bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, QString* error);

struct TReportPdfOptions {
  QString Title;
  QString Author;   // the site
  QString Subject;  // month and receivers
  QString Creator;  // program and version
  TReportPaper Paper = TReportPaper::rpLetter;
  bool PdfA = false;  // PDF/A-1b, for records kept for years
};

// Written whole or not at all.
bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const TReportPdfOptions& options,
                       QString* error);
// The paper of the settings, the creator "Sondel <version>".
bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const QString& title, QString* error);

// The site a report is made for, its author: the system name the web alarm
// service knows it by (AGBeaconName), else this machine's host name.
QString ReportSiteName();
